// Helpers of the numeric-core tests: values from bytes or text, bytes and text back, and an
// environment that records the overflow and division-by-zero messages.
#pragma once
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "numbers/numbers.h"
#include "runtime/error.h"

namespace basic::test {

// The BASIC error code `f` raises, or 0.
inline int error_of(auto&& f) {
    try {
        f();
    } catch (const BasicError& e) {
        return e.code;
    }
    return 0;
}

// Records every message code the core prints.
struct MessageLog {
    std::vector<int> codes;
    NumEnv env;
    MessageLog() {
        env.ctx = this;
        env.message = [](void* ctx, uint8_t code) {
            static_cast<MessageLog*>(ctx)->codes.push_back(code);
        };
    }
    int count(int code) const {
        int n = 0;
        for (int c : codes)
            n += c == code;
        return n;
    }
};

inline std::string hex(const Value& v) {
    std::string s;
    int n = static_cast<int>(v.type);
    if (v.type == ValType::String) n = 2;
    char buf[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", v.stored()[i]);
        s += buf;
    }
    return s;
}

inline Value sgl(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return Value::single_bytes(b0, b1, b2, b3);
}
// A double from its eight stored bytes as one number, low byte first (exponent in bits 63..56).
inline Value dbl_word(uint64_t w) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(w >> (8 * i));
    return Value::double_bytes(b);
}

// What one computation gave: the result's bytes and type, or the BASIC error it raised, and
// every message it printed.
struct Outcome {
    std::string result;
    std::vector<int> messages;
    bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << o.result << " messages";
    for (int m : o.messages)
        os << ' ' << m;
    return os;
}

template <class F>
Outcome outcome_of(F&& f) {
    MessageLog log;
    try {
        Value r = f(log.env);
        return {hex(r) + " type " + std::to_string(static_cast<int>(r.type)), log.codes};
    } catch (const BasicError& e) {
        return {"error " + std::to_string(e.code), log.codes};
    }
}

// A repeatable stream of random bits: the upper halves of a 64-bit linear congruential
// generator.
struct TestRandom {
    uint64_t state = 0x9E3779B97F4A7C15u;
    uint32_t next() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 32);
    }
    uint64_t next64() { return (uint64_t{next()} << 32) | next(); }
};

// A number as the parser reads it (default mode, as in program text).
inline Value num(const char* text) {
    NumEnv env;
    return parse_number(env, reinterpret_cast<const uint8_t*>(text)).value;
}
inline Value dbl(const char* text) {
    NumEnv env;
    return parse_number(env, reinterpret_cast<const uint8_t*>(text), ParseMode::Double).value;
}

inline std::string str(const NumText& t) {
    return std::string(t.text, t.length);
}
inline std::string print(const Value& v) {
    NumEnv env;
    return str(format_number(env, v));
}

// The host's reading of a stored float, for cross-checks only.
inline long double host_value(const Value& v) {
    if (v.type == ValType::Integer) return v.int_value();
    if (v.b[7] == 0) return 0;
    long double m = 0;
    int first = v.type == ValType::Double ? 0 : 4;
    for (int i = 6; i >= first; --i)
        m = m * 256 + (i == 6 ? (v.b[6] | 0x80) : v.b[i]);
    int bits = (7 - first) * 8;
    long double r = std::ldexp(m, v.b[7] - 128 - bits);
    return (v.b[6] & 0x80) ? -r : r;
}

}  // namespace basic::test
