#pragma once
// The ";"-separated lines that project files store (a schedule entry, a file-type item) and the
// numbers read from them. The stored format has no escaping, so a text that holds the separator
// or a line break cannot be stored in such a field: CheckFieldText refuses it where it is set.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

class CIniFile;

namespace projects {

inline constexpr char kFieldSeparator = ';';

// The fields of a stored line, split at every ";". An empty text gives no field; a ";" at the
// start opens an empty first field. Field(fields, n) is empty for a field the line lacks.
std::vector<std::string> SplitFields(std::string_view line);
const std::string& Field(const std::vector<std::string>& fields, size_t n);

// Success when the text can go into one field of a stored line. Otherwise the failure's text says
// "<what> no debe contener ..." so that the caller can show it as it is.
platform::Status CheckFieldText(std::string_view text, std::string_view what);
// Success when the text can be the value of one line of a settings file: a line break in it would
// end the value and let the rest read as other keys or sections. Otherwise the failure's text says
// "<what> no debe contener saltos de línea".
platform::Status CheckLineText(std::string_view text, std::string_view what);

// What a stored value that is not a decimal number is told as after its key or field: "no es un
// número", or "tiene blancos alrededor de su valor" for a number with blanks around it (as other
// programs save "key = value"), which the program never writes.
std::string_view NotANumberText(std::string_view text);
// The same for a stored bool, which is "0" or "1": "no es 0 ni 1", or the blanks.
std::string_view NotABoolText(std::string_view text);

// The largest count of stored items a reader takes, so that a damaged file cannot make it allocate
// without bound.
inline constexpr int kMaxStoredCount = 65536;
// A count of items stored one line each in the count's own section. A count below zero or above the
// section's lines comes from a damaged file: `damage` (when given) gets an Error whose text is
// "<path>: [<section>] <key> is <n> but the section has only <m> lines" and the count read is bounded
// to 0..lines.
int StoredLineCount(const CIniFile& ini, std::string_view section, std::string_view key, platform::Error* damage);

// Brings the value into low..high; true when it had to change it.
bool ClampInt(int& value, int low, int high);

}  // namespace projects
