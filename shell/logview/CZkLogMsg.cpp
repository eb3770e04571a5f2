/*
 * Packs log lines as rows of offsets over one shared buffer, and cuts them out again as views or
 * as a whole message.
 */
#include "shell/logview/CZkLogMsg.h"

void CZkLogMsgBlock::Add(const CZkLogMsg& msg) {
    Row row{};
    row.time = msg.m_time;
    row.type = msg.m_nType;
    row.damaged = msg.m_bDamaged;
    // Source "General" and text "Hi" added to an empty block give the offsets 0, 7 and 9.
    row.source = static_cast<uint32_t>(m_texts.size());
    m_texts += msg.m_strSource;
    row.text = static_cast<uint32_t>(m_texts.size());
    m_texts += msg.m_strText;
    row.end = static_cast<uint32_t>(m_texts.size());
    m_rows.push_back(row);
}

// The view points into m_texts, so it must not be kept across a later Add.
std::string_view CZkLogMsgBlock::Source(size_t i) const {
    const Row& row = m_rows[i];
    return std::string_view(m_texts).substr(row.source, row.text - row.source);
}

std::string_view CZkLogMsgBlock::Text(size_t i) const {
    const Row& row = m_rows[i];
    return std::string_view(m_texts).substr(row.text, row.end - row.text);
}

CZkLogMsg CZkLogMsgBlock::At(size_t i) const {
    CZkLogMsg msg;
    msg.m_nType = Type(i);
    msg.m_time = Time(i);
    msg.m_bDamaged = Damaged(i);
    msg.m_strSource = Source(i);
    msg.m_strText = Text(i);
    return msg;
}
