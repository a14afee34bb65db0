// RND and RANDOMIZE: a 24-bit linear congruential generator kept in three seed bytes.
#include "numbers/float_core.h"
#include "numbers/numbers.h"

namespace basic {

using namespace fp;

namespace {

constexpr uint32_t multiplier = 0x0343FD;  // 214013
constexpr uint32_t increment = 0x269EC3;   // 2531011
constexpr uint8_t initial_seed[3] = {0x52, 0xC7, 0x4F};

uint32_t seed_of(const NumEnv& env) {
    return env.seed[0] | (uint32_t{env.seed[1]} << 8) | (uint32_t{env.seed[2]} << 16);
}

void set_seed(NumEnv& env, uint32_t s) {
    for (int i = 0; i < 3; ++i)
        env.seed[i] = static_cast<uint8_t>(s >> (8 * i));
}

void step(NumEnv& env) {
    set_seed(env, (seed_of(env) * multiplier + increment) & 0xFFFFFF);
}

// seed / 2^24 as a single, exact.
Value seed_value(NumEnv& env) {
    Unpacked u{uint64_t{seed_of(env)} << 40, 0x80, false};
    return normalise_pack(env, u, Prec::Single);
}

}  // namespace

Value num_rnd(NumEnv& env, const Value& arg) {
    Value x = to_single(env, arg);
    int s = sign_of(x);
    if (s == 0) return seed_value(env);
    if (s < 0) {
        env.seed[0] = x.b[4];
        env.seed[1] = x.b[5];
        env.seed[2] = x.b[6];
    }
    step(env);
    return seed_value(env);
}

void randomize_value(NumEnv& env, const Value& v) {
    require_number(v);
    if (v.type == ValType::Integer) {
        randomize_seed(env, v.int_value());
        return;
    }
    uint16_t low = static_cast<uint16_t>(v.b[4] | (v.b[5] << 8));
    uint16_t high = static_cast<uint16_t>(v.b[6] | (v.b[7] << 8));
    randomize_seed(env, static_cast<int16_t>(low ^ high));
}

// The low seed byte is kept, so the same RANDOMIZE later may start another sequence.
void randomize_seed(NumEnv& env, int16_t n) {
    env.seed[1] = static_cast<uint8_t>(n);
    env.seed[2] = static_cast<uint8_t>(static_cast<uint16_t>(n) >> 8);
    step(env);
}

void reset_random(NumEnv& env) {
    for (int i = 0; i < 3; ++i)
        env.seed[i] = initial_seed[i];
}

}  // namespace basic
