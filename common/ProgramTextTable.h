#pragma once
// The program's own texts (product lines, log headers, notification templates, addresses and a
// few messages), kept enciphered in the program and read by number. The readable source is
// common/texts/ProgramTexts.txt; the build enciphers it (common/texts/MakeTextTable.cpp).
//
// Table layout (32-bit little-endian integers, enciphered): the count of texts (key position 20),
// the end offset of each text within the text area (text k's at key position 24 + 4k), then the
// texts back to back (each from key position 0). In the count and offsets a stored 0 byte is
// kept as 0.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace common {

// out[i] = in[i] XOR key[(start + i) mod keyLength]; when allBytes is false an input byte 0 is
// copied unchanged. Also reads the other enciphered tables that use the program's key stream.
void DecipherBlock(uint8_t* out, const uint8_t* in, size_t length, const uint8_t* key, size_t keyLength,
                   size_t start, bool allBytes);

// The program's key stream.
std::span<const uint8_t> GetProgramKeyStream();

// Text n of an enciphered table; the empty text for n < 0, n >= count, a missing (empty) table
// or key, or a table whose offsets do not fit it.
std::string ReadTextTable(std::span<const uint8_t> table, std::span<const uint8_t> key, int n);

// The count of texts of an enciphered table; -1 when the table or the key is missing or too short
// to hold the count.
int GetTextTableCount(std::span<const uint8_t> table, std::span<const uint8_t> key);
// Text n (0 <= n < count) of an enciphered table into `text`; false when the table's offsets do
// not fit it (a damaged table), or n is outside the table.
bool ReadTextTableEntry(std::span<const uint8_t> table, std::span<const uint8_t> key, int n, std::string& text);

// The program's enciphered resources by number: 130 the key stream, 377 the recording kit's error
// texts, 378 the shadow-copy library's step texts; an empty span for any other number.
std::span<const uint8_t> LoadBinResource(int id);

// Text n of the program's own table.
void GetProgramText(int n, std::string& text);
std::string GetProgramText(int n);

// Text n, a printf format, with its conversions ("%d", "%.2f", ...) replaced in order by `values`,
// each formatted by the caller with a literal format (common::FormatText): a format read at run
// time never reaches printf. "%%" reads as "%"; a conversion without a value reads as nothing.
std::string FillProgramText(int n, std::initializer_list<std::string> values);

}  // namespace common
