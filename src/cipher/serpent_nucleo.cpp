/*
 * Implements the Serpent block cipher in bit-sliced form, where an S-box is a series of logic
 * operations on four words. The constructor expands 32 key bytes into 33 round keys, and the block
 * and group methods only read them. Both kinds of method load the state, run the shared cifrar or
 * decifrar template and store the state again; they differ only in the word type, a 32-bit integer
 * or a vector. The gate sequences are compared with the S-box tables during compilation, so a
 * mistyped gate stops the build.
 */
#include "cipher/serpent_nucleo.h"

#include "cipher/cifra_em_blocos.h"

#include <utility>

namespace cifra {
namespace {

// Row i is S-box i, indexed by the 4-bit input. Only the compile-time check reads this table;
// enciphering runs the gates instead.
constexpr std::uint8_t kCaixas[8][16] = {
    {3, 8, 15, 1, 10, 6, 5, 11, 14, 13, 4, 2, 7, 0, 9, 12},
    {15, 12, 2, 7, 9, 0, 5, 10, 1, 11, 14, 8, 6, 13, 3, 4},
    {8, 6, 7, 9, 3, 12, 10, 15, 13, 1, 14, 4, 0, 11, 5, 2},
    {0, 15, 11, 8, 12, 9, 6, 3, 13, 1, 2, 4, 10, 7, 5, 14},
    {1, 15, 8, 3, 12, 0, 11, 6, 2, 5, 4, 10, 9, 14, 7, 13},
    {15, 5, 2, 11, 4, 10, 9, 12, 0, 3, 14, 8, 13, 6, 7, 1},
    {7, 2, 12, 5, 8, 4, 6, 11, 14, 9, 1, 15, 13, 3, 10, 0},
    {1, 13, 15, 0, 14, 8, 2, 11, 7, 4, 12, 10, 9, 3, 5, 6},
};

// The S-boxes over four words at once: bit b of x0..x3 is the 4-bit input at position b (x0
// least significant), and the outputs replace them likewise. Each box is a short sequence of
// AND, OR, XOR and NOT found by a search over its table; the checks below hold every sequence
// to the published table at compile time.
template <int I, bool Inversa>
struct Caixa {};

// S0: 17 gates
template <class W>
constexpr void portas(W x[4], Caixa<0, false>)
{
    // The inputs are copied first because the outputs overwrite the same four words.
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a0 | a3;
    const W t1 = a2 ^ t0;
    const W t2 = a1 ^ t1;
    const W t3 = a0 & a1;
    const W t4 = a3 | t2;
    const W t5 = a2 & t4;
    const W t6 = t3 | t5;
    const W t7 = a3 ^ t6;
    const W t8 = a0 ^ t7;
    const W t9 = ~t8;
    const W t10 = t5 ^ t9;
    const W t11 = a1 | t10;
    const W t12 = t7 ^ t11;
    const W t13 = a2 ^ t12;
    const W t14 = t9 | t13;
    const W t15 = t0 & t14;
    const W t16 = a1 ^ t15;
    // Input 0 sets t9 and t13 but leaves t16 and t2 clear, which reads as binary 0011, the table's
    // 3.
    x[0] = t9;
    x[1] = t13;
    x[2] = t16;
    x[3] = t2;
}

// S1: 17 gates
template <class W>
constexpr void portas(W x[4], Caixa<1, false>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = ~a1;
    const W t1 = a0 | t0;
    const W t2 = a3 ^ t1;
    const W t3 = a2 ^ t2;
    const W t4 = a1 & a3;
    const W t5 = a0 & a2;
    const W t6 = t3 | t5;
    const W t7 = a1 ^ t6;
    const W t8 = t4 | t7;
    const W t9 = a0 ^ t8;
    const W t10 = a2 ^ t9;
    const W t11 = t2 | t4;
    const W t12 = t10 & t11;
    const W t13 = a0 ^ t12;
    const W t14 = t9 | t13;
    const W t15 = t10 ^ t14;
    const W t16 = t1 ^ t15;
    // The outputs come from gates in mixed order. Input 0 sets all four, giving 15.
    x[0] = t16;
    x[1] = t9;
    x[2] = t3;
    x[3] = t13;
}

// S2: 15 gates
template <class W>
constexpr void portas(W x[4], Caixa<2, false>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a0 | a2;
    const W t1 = a3 ^ t0;
    const W t2 = a1 ^ t1;
    const W t3 = a0 ^ t2;
    const W t4 = a2 ^ t3;
    const W t5 = a1 | t4;
    const W t6 = t1 ^ t5;
    const W t7 = ~t6;
    const W t8 = a0 | a3;
    const W t9 = a1 ^ t8;
    const W t10 = t6 & t9;
    const W t11 = t4 ^ t10;
    const W t12 = a1 ^ t11;
    const W t13 = t8 ^ t11;
    const W t14 = t6 ^ t13;
    // Input 0 passes through every gate as 0 except the final NOT in t7, so only x[3] is set and
    // the result is 8.
    x[0] = t3;
    x[1] = t14;
    x[2] = t12;
    x[3] = t7;
}

// S3: 16 gates
template <class W>
constexpr void portas(W x[4], Caixa<3, false>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a0 & a3;
    const W t1 = a1 | t0;
    const W t2 = a0 | a3;
    const W t3 = a2 & t2;
    const W t4 = t1 ^ t3;
    const W t5 = a0 ^ t4;
    const W t6 = a0 & a1;
    const W t7 = t2 ^ t6;
    const W t8 = a2 | t7;
    const W t9 = t0 ^ t8;
    const W t10 = a1 ^ t9;
    const W t11 = t7 | t10;
    const W t12 = t4 ^ t11;
    const W t13 = t5 & t12;
    const W t14 = t7 ^ t13;
    const W t15 = t5 ^ t14;
    // There is no NOT in this box, which fits a table that maps 0 to 0.
    x[0] = t15;
    x[1] = t5;
    x[2] = t12;
    x[3] = t10;
}

// S4: 16 gates
template <class W>
constexpr void portas(W x[4], Caixa<4, false>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    // The first six gates are the same as those of S5, and both boxes take t5 as their lowest
    // output bit.
    const W t0 = a0 ^ a1;
    const W t1 = a0 ^ a3;
    const W t2 = t0 | t1;
    const W t3 = a2 ^ t2;
    const W t4 = a0 ^ t3;
    const W t5 = ~t4;
    const W t6 = a1 | t4;
    const W t7 = t1 ^ t6;
    const W t8 = t0 | t5;
    const W t9 = t7 ^ t8;
    const W t10 = t6 & t9;
    const W t11 = a0 ^ t10;
    const W t12 = t3 & t4;
    const W t13 = t7 & t11;
    const W t14 = t12 ^ t13;
    const W t15 = a1 ^ t14;
    // For input 0 only t5 is set among the four outputs, giving 1.
    x[0] = t5;
    x[1] = t15;
    x[2] = t11;
    x[3] = t7;
}

// S5: 16 gates
template <class W>
constexpr void portas(W x[4], Caixa<5, false>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a0 ^ a1;
    const W t1 = a0 ^ a3;
    const W t2 = t0 | t1;
    const W t3 = a2 ^ t2;
    const W t4 = a0 ^ t3;
    const W t5 = ~t4;
    const W t6 = a3 | t4;
    const W t7 = t0 ^ t6;
    const W t8 = ~t7;
    const W t9 = a1 | t4;
    const W t10 = t0 | t8;
    const W t11 = t9 ^ t10;
    const W t12 = a3 ^ t11;
    const W t13 = t0 ^ t12;
    const W t14 = t7 | t13;
    const W t15 = t3 ^ t14;
    // Input 0 sets t5, t8, t12 and t15, so the result is 15.
    x[0] = t5;
    x[1] = t8;
    x[2] = t12;
    x[3] = t15;
}

// S6: 16 gates
template <class W>
constexpr void portas(W x[4], Caixa<6, false>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a0 & a3;
    const W t1 = a2 ^ t0;
    const W t2 = a1 ^ t1;
    const W t3 = ~t2;
    const W t4 = a1 & t1;
    const W t5 = a0 & t1;
    const W t6 = a3 ^ t5;
    const W t7 = t4 | t6;
    const W t8 = t3 ^ t7;
    const W t9 = a0 ^ t8;
    const W t10 = t3 & t9;
    const W t11 = a1 | t10;
    const W t12 = t6 ^ t11;
    const W t13 = t9 | t12;
    const W t14 = t9 ^ t13;
    const W t15 = t1 ^ t14;
    // For input 0 the gates t9, t3 and t12 are set and t15 is clear: binary 0111, or 7.
    x[0] = t9;
    x[1] = t3;
    x[2] = t12;
    x[3] = t15;
}

// S7: 19 gates
template <class W>
constexpr void portas(W x[4], Caixa<7, false>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a0 & a1;
    const W t1 = a0 ^ a1;
    const W t2 = a2 | t1;
    const W t3 = a3 & t2;
    const W t4 = t0 ^ t3;
    const W t5 = a2 ^ t4;
    const W t6 = ~t5;
    const W t7 = a0 & a2;
    const W t8 = a3 ^ t7;
    const W t9 = t6 & t8;
    const W t10 = t1 ^ t9;
    const W t11 = a2 ^ t10;
    const W t12 = a1 & a3;
    const W t13 = t5 | t11;
    const W t14 = t12 ^ t13;
    const W t15 = a0 ^ t14;
    const W t16 = t8 ^ t10;
    const W t17 = t12 | t16;
    const W t18 = a2 ^ t17;
    // Input 0 leaves only the NOT in t6 set, giving 1.
    x[0] = t6;
    x[1] = t15;
    x[2] = t11;
    x[3] = t18;
}

// InvS0: 17 gates
template <class W>
constexpr void portas(W x[4], Caixa<0, true>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a0 | a1;
    const W t1 = a3 ^ t0;
    const W t2 = a2 ^ t1;
    const W t3 = ~t2;
    const W t4 = a3 & t2;
    const W t5 = a1 & a2;
    const W t6 = a0 ^ t5;
    const W t7 = t4 | t6;
    const W t8 = t3 ^ t7;
    const W t9 = a1 ^ t8;
    const W t10 = a0 ^ a1;
    const W t11 = a3 & t10;
    const W t12 = t7 ^ t11;
    const W t13 = ~t12;
    const W t14 = t9 | t13;
    const W t15 = t0 & t14;
    const W t16 = a2 ^ t15;
    // Undoes S0: input 3 (a0 and a1 set) clears t9, t16, t3 and t13, which returns 0.
    x[0] = t9;
    x[1] = t16;
    x[2] = t3;
    x[3] = t13;
}

// InvS1: 17 gates
template <class W>
constexpr void portas(W x[4], Caixa<1, true>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a2 & a3;
    const W t1 = a0 ^ a3;
    const W t2 = a1 & t1;
    const W t3 = ~t2;
    const W t4 = a2 | t3;
    const W t5 = a0 ^ t4;
    const W t6 = t0 | t5;
    const W t7 = a1 ^ t6;
    const W t8 = a1 & a3;
    const W t9 = t1 ^ t8;
    const W t10 = a2 ^ t9;
    const W t11 = t1 | t7;
    const W t12 = t10 ^ t11;
    const W t13 = t5 ^ t12;
    const W t14 = t10 | t13;
    const W t15 = t3 ^ t14;
    const W t16 = a2 ^ t15;
    // Input 15, the S1 value of 0, clears all four of these gates and so returns 0.
    x[0] = t7;
    x[1] = t13;
    x[2] = t16;
    x[3] = t10;
}

// InvS2: 17 gates
template <class W>
constexpr void portas(W x[4], Caixa<2, true>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a2 ^ a3;
    const W t1 = a1 | t0;
    const W t2 = a3 ^ t1;
    const W t3 = a0 ^ t2;
    const W t4 = a0 | a3;
    const W t5 = t0 & t3;
    const W t6 = a1 ^ t5;
    const W t7 = t4 & t6;
    const W t8 = t0 ^ t7;
    const W t9 = a0 ^ t8;
    const W t10 = ~t9;
    const W t11 = t2 & t8;
    const W t12 = t5 | t11;
    const W t13 = a1 ^ t12;
    const W t14 = t3 | t10;
    const W t15 = t13 ^ t14;
    const W t16 = t2 ^ t15;
    // Input 8 sets only a3, and these four gates come out clear, so the result is 0.
    x[0] = t3;
    x[1] = t13;
    x[2] = t10;
    x[3] = t16;
}

// InvS3: 17 gates
template <class W>
constexpr void portas(W x[4], Caixa<3, true>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a0 | a3;
    const W t1 = a2 | a3;
    const W t2 = a1 & t1;
    const W t3 = t0 ^ t2;
    const W t4 = a2 ^ t3;
    const W t5 = a1 ^ t4;
    const W t6 = t3 & t5;
    const W t7 = a3 ^ t6;
    const W t8 = a0 ^ t7;
    const W t9 = a1 ^ t8;
    const W t10 = t1 ^ t7;
    const W t11 = t9 | t10;
    const W t12 = a3 ^ t11;
    const W t13 = a1 ^ t0;
    const W t14 = t11 & t13;
    const W t15 = a2 ^ t14;
    const W t16 = a0 ^ t15;
    // Input 15 sets t4 alone among the outputs, giving 1, and S3 maps 1 back to 15.
    x[0] = t4;
    x[1] = t16;
    x[2] = t8;
    x[3] = t12;
}

// InvS4: 16 gates
template <class W>
constexpr void portas(W x[4], Caixa<4, true>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a0 & a3;
    const W t1 = ~a3;
    const W t2 = a2 | t1;
    const W t3 = a1 ^ t2;
    const W t4 = t0 | t3;
    const W t5 = a2 ^ t4;
    const W t6 = a0 ^ t5;
    const W t7 = a0 & t5;
    const W t8 = a3 ^ t7;
    const W t9 = t3 & t8;
    const W t10 = t5 ^ t9;
    const W t11 = t6 ^ t8;
    const W t12 = t3 ^ t11;
    const W t13 = a0 & t12;
    const W t14 = t5 ^ t13;
    const W t15 = t1 ^ t14;
    // Input 1 clears t6, t12, t10 and t15, returning the 0 that S4 turned into 1.
    x[0] = t6;
    x[1] = t12;
    x[2] = t10;
    x[3] = t15;
}

// InvS5: 16 gates
template <class W>
constexpr void portas(W x[4], Caixa<5, true>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a0 & a3;
    const W t1 = a2 ^ t0;
    const W t2 = a1 & t1;
    const W t3 = a3 ^ t2;
    const W t4 = a0 ^ t3;
    const W t5 = a0 & a2;
    const W t6 = a1 | t5;
    const W t7 = t4 ^ t6;
    const W t8 = t0 ^ t7;
    const W t9 = t3 | t7;
    const W t10 = a1 & t9;
    const W t11 = t1 ^ t10;
    const W t12 = ~t11;
    const W t13 = a3 ^ t9;
    const W t14 = t5 | t13;
    const W t15 = t11 ^ t14;
    // Input 15 clears t4, t8, t15 and t12, returning 0 as S5 requires.
    x[0] = t4;
    x[1] = t8;
    x[2] = t15;
    x[3] = t12;
}

// InvS6: 16 gates
template <class W>
constexpr void portas(W x[4], Caixa<6, true>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = ~a2;
    const W t1 = a0 | t0;
    const W t2 = a3 ^ t1;
    const W t3 = a1 ^ t2;
    const W t4 = a1 | a2;
    const W t5 = a0 ^ a2;
    const W t6 = a1 & t5;
    const W t7 = t3 | t6;
    const W t8 = t4 ^ t7;
    const W t9 = a0 ^ t8;
    const W t10 = t2 | t5;
    const W t11 = t8 ^ t10;
    const W t12 = t3 ^ t11;
    const W t13 = t9 & t12;
    const W t14 = t2 ^ t13;
    const W t15 = ~t14;
    // Input 7 clears t9, t3, t15 and t12, so the result is 0, the value S6 maps to 7.
    x[0] = t9;
    x[1] = t3;
    x[2] = t15;
    x[3] = t12;
}

// InvS7: 17 gates
template <class W>
constexpr void portas(W x[4], Caixa<7, true>)
{
    const W a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
    const W t0 = a0 & a1;
    const W t1 = a2 | t0;
    const W t2 = a0 | a1;
    const W t3 = a3 & t2;
    const W t4 = t1 ^ t3;
    const W t5 = a1 ^ t3;
    const W t6 = a3 ^ t4;
    const W t7 = ~t6;
    const W t8 = t5 | t7;
    const W t9 = a0 ^ t8;
    const W t10 = a3 | t9;
    const W t11 = t5 ^ t10;
    const W t12 = a2 ^ t11;
    const W t13 = a0 & t4;
    const W t14 = t12 ^ t13;
    const W t15 = t9 ^ t14;
    const W t16 = t1 ^ t15;
    // Input 1 clears t12, t9, t16 and t4, which undoes the step from 0 to 1 in S7.
    x[0] = t12;
    x[1] = t9;
    x[2] = t16;
    x[3] = t4;
}

// Chooses the gate sequence through an empty tag object: Caixa<I, Inversa> has a distinct type for
// each box and direction, so overload resolution finds the right portas without any run-time test.
template <int I, bool Inversa, class W>
constexpr void caixa(W x[4])
{
    portas(x, Caixa<I, Inversa>{});
}

// Tests a box on its 16 possible inputs in a single pass, which the bit-sliced form allows: bit
// position v of the four words carries input v. Being constexpr, it runs inside the static_assert
// below and costs nothing at run time.
template <int I, bool Inversa>
constexpr bool confereComATabela()
{
    std::uint32_t x[4] = {};
    for (int v = 0; v < 16; ++v)
        for (int j = 0; j < 4; ++j)
            x[j] |= static_cast<std::uint32_t>((v >> j) & 1) << v;
    caixa<I, Inversa>(x);
    for (int v = 0; v < 16; ++v) {
        int saida = 0;
        for (int j = 0; j < 4; ++j)
            saida |= static_cast<int>((x[j] >> v) & 1) << j;
        const int esperado = Inversa ? -1 : kCaixas[I][v];
        // An inverse box is checked by sending its output through the forward table, which must
        // give v again; esperado matters only for the forward direction.
        if (Inversa ? kCaixas[I][saida] != v : saida != esperado)
            return false;
    }
    return true;
}

template <std::size_t... I>
constexpr bool todasConferem(std::index_sequence<I...>)
{
    // The fold stops at the first pair of boxes that fails.
    return ((confereComATabela<I, false>() && confereComATabela<I, true>()) && ...);
}

static_assert(todasConferem(std::make_index_sequence<8>{}), "a Serpent S-box differs from its published table");

// The same gates and rounds run on one block (W a 32-bit word) or on a group of blocks side by
// side (W a vector with one block in each lane), so a group costs little more than one block.
constexpr std::size_t kGrupo = SerpentNucleo::kBlocosPorGrupo;
// A GCC and Clang vector type. Its operators act on each 32-bit lane separately, which lets the
// templates treat it like a plain word.
typedef std::uint32_t Grupo __attribute__((vector_size(4 * kGrupo)));

// In place: 32-byte vectors passed by value would change the calling convention without AVX.
template <unsigned N, class W>
inline void rotl(W &x)
{
    // N must lie between 1 and 31, since a shift by 32 is undefined.
    x = (x << N) | (x >> (32 - N));
}

template <unsigned N, class W>
inline void rotr(W &x)
{
    x = (x >> N) | (x << (32 - N));
}

// Spreads each changed bit over the other words. The order is fixed: the XOR steps use words
// already rotated, and later rotations act on the XORed results.
template <class W>
inline void transformacaoLinear(W x[4])
{
    rotl<13>(x[0]);
    rotl<3>(x[2]);
    x[1] ^= x[0] ^ x[2];
    x[3] ^= x[2] ^ (x[0] << 3);
    rotl<1>(x[1]);
    rotl<7>(x[3]);
    x[0] ^= x[1] ^ x[3];
    x[2] ^= x[3] ^ (x[1] << 7);
    rotl<5>(x[0]);
    rotl<22>(x[2]);
}

// Takes the steps of transformacaoLinear in reverse order, with the rotations turned the other
// way. Each XOR undoes itself because the words it reads have the same values here as they had in
// the forward step.
template <class W>
inline void transformacaoLinearInversa(W x[4])
{
    rotr<22>(x[2]);
    rotr<5>(x[0]);
    x[2] ^= x[3] ^ (x[1] << 7);
    x[0] ^= x[1] ^ x[3];
    rotr<7>(x[3]);
    rotr<1>(x[1]);
    x[3] ^= x[2] ^ (x[0] << 3);
    x[1] ^= x[0] ^ x[2];
    rotr<3>(x[2]);
    rotr<13>(x[0]);
}

// With the vector type, the scalar key word is applied to every lane, so the blocks of a group
// share one key schedule.
template <class W>
inline void misturarChave(W x[4], const std::array<std::uint32_t, 4> &k)
{
    x[0] ^= k[0];
    x[1] ^= k[1];
    x[2] ^= k[2];
    x[3] ^= k[3];
}

template <int I, class W>
inline void rondaCifrar(W x[4], const std::array<std::uint32_t, 4> &k)
{
    // The key goes in before the S-box, and the linear step comes last; rondaDecifrar has to
    // mirror exactly this order.
    misturarChave(x, k);
    caixa<I, false>(x);
    transformacaoLinear(x);
}

template <int I, class W>
inline void rondaDecifrar(W x[4], const std::array<std::uint32_t, 4> &k)
{
    // Starts with the linear step because it was the last thing rondaCifrar did, and removes the
    // key last.
    transformacaoLinearInversa(x);
    caixa<I, true>(x);
    misturarChave(x, k);
}

using Subchaves = std::array<std::array<std::uint32_t, 4>, 33>;

// Runs 32 rounds, round n using S-box n mod 8 and key k[n]. The box number is a template argument,
// so the rounds are written out in groups of eight rather than indexed by a variable.
template <class W>
inline void cifrar(W x[4], const Subchaves &k)
{
    for (int base = 0; base < 24; base += 8) {
        rondaCifrar<0>(x, k[base]);
        rondaCifrar<1>(x, k[base + 1]);
        rondaCifrar<2>(x, k[base + 2]);
        rondaCifrar<3>(x, k[base + 3]);
        rondaCifrar<4>(x, k[base + 4]);
        rondaCifrar<5>(x, k[base + 5]);
        rondaCifrar<6>(x, k[base + 6]);
        rondaCifrar<7>(x, k[base + 7]);
    }
    rondaCifrar<0>(x, k[24]);
    rondaCifrar<1>(x, k[25]);
    rondaCifrar<2>(x, k[26]);
    rondaCifrar<3>(x, k[27]);
    rondaCifrar<4>(x, k[28]);
    rondaCifrar<5>(x, k[29]);
    rondaCifrar<6>(x, k[30]);
    // The last round has no linear step; the extra key k[32] takes its place, which is why there
    // are 33 round keys.
    misturarChave(x, k[31]);
    caixa<7, false>(x);
    misturarChave(x, k[32]);
}

// Mirrors cifrar from the end: the two keys around S-box 7 come off first, then rounds 30 down to
// 24, then the three full groups of eight.
template <class W>
inline void decifrar(W x[4], const Subchaves &k)
{
    misturarChave(x, k[32]);
    caixa<7, true>(x);
    misturarChave(x, k[31]);
    rondaDecifrar<6>(x, k[30]);
    rondaDecifrar<5>(x, k[29]);
    rondaDecifrar<4>(x, k[28]);
    rondaDecifrar<3>(x, k[27]);
    rondaDecifrar<2>(x, k[26]);
    rondaDecifrar<1>(x, k[25]);
    rondaDecifrar<0>(x, k[24]);
    // Base runs through 16, 8 and 0, and within each group the inverse boxes go from 7 down to 0.
    for (int base = 16; base >= 0; base -= 8) {
        rondaDecifrar<7>(x, k[base + 7]);
        rondaDecifrar<6>(x, k[base + 6]);
        rondaDecifrar<5>(x, k[base + 5]);
        rondaDecifrar<4>(x, k[base + 4]);
        rondaDecifrar<3>(x, k[base + 3]);
        rondaDecifrar<2>(x, k[base + 2]);
        rondaDecifrar<1>(x, k[base + 1]);
        rondaDecifrar<0>(x, k[base]);
    }
}

// Fills the state words from the block's end: x[0] takes bytes 12 to 15 and x[3] bytes 0 to 3,
// with the lowest-numbered byte of each four least significant.
void lerEstado(const std::uint8_t *b, std::uint32_t x[4])
{
    x[0] = lerLE32(b + 12);
    x[1] = lerLE32(b + 8);
    x[2] = lerLE32(b + 4);
    x[3] = lerLE32(b);
}

// Must keep the same word order as lerEstado, or deciphering would not give back the original
// bytes.
void gravarEstado(const std::uint32_t x[4], std::uint8_t *b)
{
    gravarLE32(x[0], b + 12);
    gravarLE32(x[1], b + 8);
    gravarLE32(x[2], b + 4);
    gravarLE32(x[3], b);
}

// Lane i holds the block at b + 16 i.
void lerGrupo(const std::uint8_t *b, Grupo x[4])
{
    for (std::size_t i = 0; i < kGrupo; ++i) {
        std::uint32_t y[4];
        lerEstado(b + 16 * i, y);
        for (int j = 0; j < 4; ++j)
            x[j][i] = y[j];
    }
}

void gravarGrupo(const Grupo x[4], std::uint8_t *b)
{
    for (std::size_t i = 0; i < kGrupo; ++i) {
        // Gathers one block's four words back from lane i of the four vectors.
        const std::uint32_t y[4] = {x[0][i], x[1][i], x[2][i], x[3][i]};
        gravarEstado(y, b + 16 * i);
    }
}

} // namespace

// Picks a box by a run-time number, which the templates cannot do; the key schedule needs this.
// The index i must be 0 to 7, and inverse boxes are counted on from 8. A sum outside 0 to 15
// leaves x unchanged.
void SerpentNucleo::aplicarCaixa(int i, bool inversa, std::uint32_t x[4])
{
    switch (i + (inversa ? 8 : 0)) {
    case 0: caixa<0, false>(x); break;
    case 1: caixa<1, false>(x); break;
    case 2: caixa<2, false>(x); break;
    case 3: caixa<3, false>(x); break;
    case 4: caixa<4, false>(x); break;
    case 5: caixa<5, false>(x); break;
    case 6: caixa<6, false>(x); break;
    case 7: caixa<7, false>(x); break;
    case 8: caixa<0, true>(x); break;
    case 9: caixa<1, true>(x); break;
    case 10: caixa<2, true>(x); break;
    case 11: caixa<3, true>(x); break;
    case 12: caixa<4, true>(x); break;
    case 13: caixa<5, true>(x); break;
    case 14: caixa<6, true>(x); break;
    case 15: caixa<7, true>(x); break;
    default: break;
    }
}

SerpentNucleo::SerpentNucleo(const std::uint8_t chave[32])
{
    // w[0..7] are the prekeys w-8..w-1, w[8 + i] the published w_i.
    std::uint32_t w[140];
    for (int i = 0; i < 8; ++i)
        w[i] = lerLE32(chave + 4 * (7 - i));
    for (std::uint32_t i = 0; i < 132; ++i) {
        // Each new word depends on four of the eight before it, so the loop must run in ascending
        // order; including i makes the steps differ from one another.
        const std::uint32_t t = w[i] ^ w[i + 3] ^ w[i + 5] ^ w[i + 7] ^ 0x9E3779B9u ^ i;
        w[i + 8] = rotl32(t, 11);
    }
    for (int r = 0; r < 33; ++r) {
        std::uint32_t x[4] = {w[8 + 4 * r], w[9 + 4 * r], w[10 + 4 * r], w[11 + 4 * r]};
        // The boxes run 3, 2, 1, 0, 7, 6, 5, 4 and repeat. For r = 4 the remainder of -1 is -1 in
        // C++, and adding 8 before the second % turns it into 7.
        aplicarCaixa(((3 - r) % 8 + 8) % 8, false, x);
        m_k[r] = {x[0], x[1], x[2], x[3]};
    }
}

// The block is read completely before anything is written, so entrada and saida may be the same
// buffer.
void SerpentNucleo::cifrarBloco(const std::uint8_t *entrada, std::uint8_t *saida) const
{
    std::uint32_t x[4];
    lerEstado(entrada, x);
    cifrar(x, m_k);
    gravarEstado(x, saida);
}

void SerpentNucleo::decifrarBloco(const std::uint8_t *entrada, std::uint8_t *saida) const
{
    std::uint32_t x[4];
    lerEstado(entrada, x);
    decifrar(x, m_k);
    gravarEstado(x, saida);
}

// Reads and writes kBlocosPorGrupo whole blocks, so both buffers must hold 16 bytes for each of
// them. The blocks do not influence one another, and the result equals that of cifrarBloco on
// each.
void SerpentNucleo::cifrarGrupo(const std::uint8_t *entrada, std::uint8_t *saida) const
{
    Grupo x[4];
    lerGrupo(entrada, x);
    cifrar(x, m_k);
    gravarGrupo(x, saida);
}

// Has the same buffer needs as cifrarGrupo, and also works in place because the whole group is
// loaded first.
void SerpentNucleo::decifrarGrupo(const std::uint8_t *entrada, std::uint8_t *saida) const
{
    Grupo x[4];
    lerGrupo(entrada, x);
    decifrar(x, m_k);
    gravarGrupo(x, saida);
}

} // namespace cifra
