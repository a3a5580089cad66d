#pragma once
// Golden vectors for premium payload decoding, made with the openssl command-line tool so that no encipher code of
// ours stands behind them. Test key "0123456789abcdef", test IV "fedcba9876543210" (never real values):
//
//   K=30313233343536373839616263646566 IV=66656463626139383736353433323130
//   printf '%s' "$PLAINTEXT" > p.txt
//   openssl enc -aes-128-cbc -K $K -iv $IV -base64 -in p.txt      # kRowsBase64: 64-column lines, final line feed
//   openssl enc -aes-128-cbc -K $K -iv $IV -base64 -A -in p.txt   # the one-line vectors
#include <string>

namespace tamberlyne::testing::vectors {

inline const std::string kKey = "0123456789abcdef";
inline const std::string kIV = "fedcba9876543210";

// 352 bytes, no final line feed.
inline const std::string kRowsPlaintext =
    R"([{"IP_ID":1,"IP":"203.0.113.10","port":8080,"username":"alpha","password":"a-pass","CreatedOn":"2024-01-01T00:00:00"},)"
    R"({"IP_ID":2,"IP":"203.0.113.11","port":70000,"username":"beta","password":"b-pass","CreatedOn":"2024-01-02T00:00:00"},)"
    R"({"IP_ID":3,"IP":"203.0.113.12","port":-1,"username":"gamma","password":"g:p@ss/1","CreatedOn":"2024-01-03T00:00:00"}])";

// openssl's own layout: 64 columns, line feeds, a final line feed. Holds "+" and "/" for the URL-safe cases.
inline const std::string kRowsBase64 =
    "3H70tacLNIXlmWlq4sQTsBMS4iRJ7YB3nSfVwn8b5vAW0A1cvOt38x5ngJpW/vU8\n"
    "76wk1lg1WxDCyhqHY4Smn7l2mhF3veRtb0c1fZtvZPntCJ1O6D48ZLs9sxEEdWn8\n"
    "TzcFLSbhBRafpd5W1ym+2u97fRi4h3fv2J4y4lwr/jmR9gUluf6E9OUwlDqAMAGn\n"
    "B1hb3cO8k0ErMijIdKAumlLay1vTo9GkKgcxboT0JPYMNrNySiFFhU0sx8YtsMCa\n"
    "d9PhT3WX2pydXxbj37c1ZrfrdH1Qi096U4TsaoDOBjmgmBDd7FxKTAvw8mIgCCW8\n"
    "JwkwkfWZMbBG6frP/bKLZl//X+ZOVM3MKHZwELrN/RWyT5NYzS/28fV26dt0jG0P\n"
    "dnb5aD/Myc81EKf2IaSwA2xfeOWa6vpFQ8UDU1UWr9+ttYZ3FZD95oo+H7HRr2yN\n"
    "6Zj6m+rg4A1sw9x43YnnEaswSpPUgGsKnOSyppPkqbA=\n";

inline const std::string kEmptyListBase64 = "lB4PdrwRTPL88vpHpdyjAg==";        // []
inline const std::string kObjectBase64 = "k8QUJwxAYGCIKf74it8t6Q==";           // {"rows":[]}
inline const std::string kNumbersBase64 = "2MbF8W7+z8pVgRBB4jULew==";          // [1,2]
inline const std::string kNotJSONBase64 = "4V2y/JnXLHTfWKl10G7Pwg==";          // not json
// [{"IP_ID":1,"IP":"h","port":"8080","username":"u","password":"p","CreatedOn":"c"}]: a port given as text.
inline const std::string kTextPortBase64 =
    "3H70tacLNIXlmWlq4sQTsIVMByl7GNePM7WjKWslLaO4GShr4eMD920o6Ej6AY8K8ZxuBTXbcjbyXhSY3VycLFwaDI/noQPieHBR4AjYWVzTsl7I"
    "R0lHQ9uiLK8wrNqZ";

}  // namespace tamberlyne::testing::vectors
