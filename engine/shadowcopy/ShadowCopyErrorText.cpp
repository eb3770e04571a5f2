/*
 * Turns a library step code into its stored text by finding the code's place in kStepCodes and
 * reading the entry of that number from the text table, with the key resource passed along.
 * Missing resources and unknown codes both leave the text empty.
 */
#include <algorithm>
#include <array>
#include <span>

#include "common/ProgramTextTable.h"
#include "engine/shadowcopy/CZkShadowCopySession.h"

namespace {

constexpr int kKeyResource = 130;
constexpr int kTextResource = 378;

// The library's step codes; a code's place here is its text's number in resource 378.
constexpr std::array<int, 36> kStepCodes = {0,  -1, -2, -3, -4, -5, -7, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                            31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48};

}  // namespace

void GetShadowCopyErrorText(int step, std::string& text) {
    text.clear();
    const std::span<const uint8_t> key = common::LoadBinResource(kKeyResource);
    const std::span<const uint8_t> table = common::LoadBinResource(kTextResource);
    if (key.empty() || table.empty())
        return;
    const auto found = std::find(kStepCodes.begin(), kStepCodes.end(), step);
    if (found == kStepCodes.end())
        return;
    // Step -7 gives 6 and step 20 gives 7, as the codes between them have no place.
    const int index = static_cast<int>(found - kStepCodes.begin());
    const int count = common::GetTextTableCount(table, key);
    if (count < 0) {
        text = "NF";
        return;
    }
    // Reached when the table holds fewer texts than kStepCodes has codes.
    if (index >= count) {
        text = "NA";
        return;
    }
    if (!common::ReadTextTableEntry(table, key, index, text))
        text = "NF";
}
