// The fast PBKDF2 gives exactly what OpenSSL's reference implementation gives.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <string>
#include <vector>

#include "platform/zip/ZipPbkdf2.h"

namespace {

TEST(ZipPbkdf2, MatchesOpenSsl) {
    const std::string longPassword(100, 'k');  // longer than a hash block: hashed first
    const std::vector<std::string> salts = {"", "12345678", "0123456789abcdef"};
    for (const std::string& password : {std::string(""), std::string("pw"), std::string("p\xc3\xa4ss"), longPassword}) {
        for (const std::string& salt : salts) {
            for (unsigned iterations : {1u, 2u, 1000u}) {
                std::vector<uint8_t> ours(66), reference(66);
                const auto* s = reinterpret_cast<const uint8_t*>(salt.data());
                platform::zip::Pbkdf2HmacSha1(password, s, salt.size(), iterations, ours.data(), ours.size());
                ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), s,
                                                 static_cast<int>(salt.size()), static_cast<int>(iterations),
                                                 static_cast<int>(reference.size()), reference.data()),
                          1);
                EXPECT_EQ(ours, reference) << password.size() << " " << salt << " " << iterations;
            }
        }
    }
}

}  // namespace
