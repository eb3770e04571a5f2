// The fast PBKDF2 gives exactly what OpenSSL's reference implementation gives, on every path built
// in (those this processor cannot run are skipped).

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <string>
#include <vector>

#include "platform/zip/ZipPbkdf2.h"

namespace {

using platform::zip::Pbkdf2Path;

std::vector<uint8_t> Reference(const std::string& password, const std::string& salt, unsigned iterations, size_t size) {
    std::vector<uint8_t> out(size);
    const int made = PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                                            reinterpret_cast<const uint8_t*>(salt.data()), static_cast<int>(salt.size()),
                                            static_cast<int>(iterations), static_cast<int>(size), out.data());
    EXPECT_EQ(made, 1);
    return out;
}

std::vector<uint8_t> Ours(Pbkdf2Path path, const std::string& password, const std::string& salt, unsigned iterations,
                          size_t size) {
    std::vector<uint8_t> out(size);
    const auto* s = reinterpret_cast<const uint8_t*>(salt.data());
    uint8_t* o = out.data();
    platform::zip::Pbkdf2HmacSha1On(path, password, 1, &s, salt.size(), iterations, &o, out.size());
    return out;
}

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

class ZipPbkdf2Path : public ::testing::TestWithParam<Pbkdf2Path> {
protected:
    void SetUp() override {
        if (!platform::zip::Pbkdf2PathRuns(GetParam()))
            GTEST_SKIP() << "this processor lacks the instructions of " << platform::zip::Pbkdf2PathName(GetParam());
    }
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// RFC 6070's vectors, but for the one of 16,777,216 iterations.
TEST_P(ZipPbkdf2Path, GivesTheRfc6070Vectors) {
    struct Case {
        std::string password, salt;
        unsigned iterations;
        std::vector<uint8_t> key;
    };
    const std::vector<Case> cases = {
        {"password", "salt", 1, Bytes({0x0c, 0x60, 0xc8, 0x0f, 0x96, 0x1f, 0x0e, 0x71, 0xf3, 0xa9,
                                       0xb5, 0x24, 0xaf, 0x60, 0x12, 0x06, 0x2f, 0xe0, 0x37, 0xa6})},
        {"password", "salt", 2, Bytes({0xea, 0x6c, 0x01, 0x4d, 0xc7, 0x2d, 0x6f, 0x8c, 0xcd, 0x1e,
                                       0xd9, 0x2a, 0xce, 0x1d, 0x41, 0xf0, 0xd8, 0xde, 0x89, 0x57})},
        {"password", "salt", 4096, Bytes({0x4b, 0x00, 0x79, 0x01, 0xb7, 0x65, 0x48, 0x9a, 0xbe, 0xad,
                                          0x49, 0xd9, 0x26, 0xf7, 0x21, 0xd0, 0x65, 0xa4, 0x29, 0xc1})},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         Bytes({0x3d, 0x2e, 0xec, 0x4f, 0xe4, 0x1c, 0x84, 0x9b, 0x80, 0xc8, 0xd8, 0x36, 0x62,
                0xc0, 0xe4, 0x4a, 0x8b, 0x29, 0x1a, 0x96, 0x4c, 0xf2, 0xf0, 0x70, 0x38})},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
         Bytes({0x56, 0xfa, 0x6a, 0xa7, 0x55, 0x48, 0x09, 0x9d, 0xcc, 0x37, 0xd7, 0xf0, 0x34, 0x25, 0xe0, 0xc3})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ours(GetParam(), c.password, c.salt, c.iterations, c.key.size()), c.key)
            << c.password.size() << "-byte password, " << c.iterations << " iterations";
}

// AES-128, -192 and -256 take 34, 50 and 66 bytes from their 8, 12 and 16-byte salts; the other
// sizes give a block alone, one cut short, and more blocks than a path runs side by side (32).
TEST_P(ZipPbkdf2Path, MatchesOpenSslForEachKeySize) {
    struct Case {
        std::string password;
        std::string salt;
        size_t size;
        unsigned iterations;
    };
    const std::string blockPassword(64, 'b');    // exactly a hash block: used as it is
    const std::string longPassword(65, 'l');     // a byte longer: hashed first
    const std::string veryLongPassword(300, 'v');
    const std::string longSalt(60, 's');  // the first round's message takes two blocks
    const std::vector<Case> cases = {
        {"", "12345678", 34, 1000},
        {"pw", "12345678", 34, 1000},
        {"p\xc3\xa4ss", "0123456789ab", 50, 1000},
        {"benchmark password", "0123456789abcdef", 66, 1000},
        {"", "0123456789abcdef", 66, 1000},
        {blockPassword, "0123456789ab", 50, 1000},
        {longPassword, "0123456789abcdef", 66, 1000},
        {veryLongPassword, "12345678", 34, 1000},
        {"pw", "0123456789abcdef", 66, 1},
        {"pw", "0123456789abcdef", 66, 2},
        {"pw", "", 20, 3},
        {"pw", "12345678", 13, 10},
        {"pw", longSalt, 21, 10},
        {"pw", "0123456789abcdef", 100, 10},  // five blocks: past four at once
        {"pw", "0123456789abcdef", 340, 5},   // seventeen blocks: past sixteen lanes
        {"pw", "0123456789abcdef", 700, 3},   // thirty-five blocks: past 32 at once
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ours(GetParam(), c.password, c.salt, c.iterations, c.size),
                  Reference(c.password, c.salt, c.iterations, c.size))
            << c.password.size() << "-byte password, " << c.salt.size() << "-byte salt, " << c.size << " bytes, "
            << c.iterations << " iterations";
}

// Outputs derived together share the lanes, a batch of blocks crossing from one output to the next:
// each is still its own salt's.
TEST_P(ZipPbkdf2Path, ManyAtOnceAreEachTheirSaltsOwn) {
    struct Case {
        size_t count, saltSize, size;
    };
    const std::vector<Case> cases = {
        {8, 16, 66},   // AES-256 keys filling 32 blocks
        {11, 12, 50},  // AES-192 keys: 33 blocks, the eleventh key's split across two batches
        {3, 8, 34},    // AES-128 keys: fewer blocks than the widest lanes
        {2, 8, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> salts;
        std::vector<std::vector<uint8_t>> outs(c.count, std::vector<uint8_t>(c.size));
        std::vector<const uint8_t*> saltPointers;
        std::vector<uint8_t*> outPointers;
        for (size_t i = 0; i < c.count; ++i) {
            std::string salt(c.saltSize, static_cast<char>('a' + i));
            salt[0] = static_cast<char>(i);
            salts.push_back(salt);
        }
        for (size_t i = 0; i < c.count; ++i) {
            saltPointers.push_back(reinterpret_cast<const uint8_t*>(salts[i].data()));
            outPointers.push_back(outs[i].data());
        }
        platform::zip::Pbkdf2HmacSha1On(GetParam(), "benchmark password", c.count, saltPointers.data(), c.saltSize,
                                        1000, outPointers.data(), c.size);
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(outs[i], Reference("benchmark password", salts[i], 1000, c.size))
                << "output " << i << " of " << c.count << ", " << c.size << " bytes";
    }
}

std::string PathName(const ::testing::TestParamInfo<Pbkdf2Path>& info) {
    std::string name = platform::zip::Pbkdf2PathName(info.param);
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Paths, ZipPbkdf2Path, ::testing::ValuesIn(platform::zip::Pbkdf2PathsBuilt().begin(),
                                                                   platform::zip::Pbkdf2PathsBuilt().end()),
                         PathName);

}  // namespace
