/*
 * Gives the exception its own text, which what() points into.
 */
#include "engine/worker/CZkBackupThreadException.h"

CZkBackupThreadException::CZkBackupThreadException(std::string text)
    : m_text(text.empty() ? "ZaDez Error 0" : std::move(text)) {}
