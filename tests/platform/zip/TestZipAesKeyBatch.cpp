// Keys derived several at a time are each their own salt's, never handed out twice, and never
// those of an earlier password.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/zip/ZipAesCrypt.h"
#include "platform/zip/ZipAesKeyBatch.h"

namespace {

using platform::zip::DeriveAesKeys;
using platform::zip::ZipAesKeyBatch;
using platform::zip::ZipAesKeys;

TEST(ZipAesKeyBatch, EveryKeyIsItsSaltsForEachStrength) {
    for (uint8_t strength : {1, 2, 3}) {
        ZipAesKeyBatch batch;
        // as strings: GCC 12 at -O3 misreads the comparison of byte vectors (-Wstringop-overread)
        std::set<std::string> salts;
        // past a batch and into the next
        const size_t count = 2 * platform::zip::AesKeysAtOnce(strength) + 1;
        for (size_t i = 0; i < count; ++i) {
            const ZipAesKeys keys = batch.Take("pw", strength);
            ASSERT_EQ(keys.Salt().size(), platform::zip::AesSaltSize(strength));
            EXPECT_EQ(keys.Derived(), DeriveAesKeys("pw", strength, keys.Salt().data()).Derived())
                << "strength " << int{strength} << ", key " << i;
            salts.emplace(keys.Salt().begin(), keys.Salt().end());
        }
        EXPECT_EQ(salts.size(), count) << "strength " << int{strength};
    }
}

TEST(ZipAesKeyBatch, AnotherPasswordOrStrengthDropsTheKeysLeft) {
    ZipAesKeyBatch batch;
    batch.Take("first", 3);  // the rest of its batch stays behind
    const ZipAesKeys other = batch.Take("second", 3);
    EXPECT_EQ(other.Derived(), DeriveAesKeys("second", 3, other.Salt().data()).Derived());
    const ZipAesKeys weaker = batch.Take("second", 1);
    EXPECT_EQ(weaker.Derived(), DeriveAesKeys("second", 1, weaker.Salt().data()).Derived());
}

}  // namespace
