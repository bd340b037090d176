#pragma once
// `clsEncripta`: the cipher library's single entry point. Enciphers or deciphers a text with
// cipher 0-8 under a pass phrase, the cipher text always in `TextoHex`. Each of the nine
// cipher instances lives as long as the facade and keeps its pass phrase between calls.

#include "cipher/blowfish.h"
#include "cipher/des.h"
#include "cipher/gost.h"
#include "cipher/rc4.h"
#include "cipher/rijndael.h"
#include "cipher/serpent.h"
#include "cipher/skipjack.h"
#include "cipher/tea.h"
#include "cipher/twofish.h"

#include <cstdint>
#include <string>

class clsEncripta {
public:
    // 0 Blowfish, 1 DES, 2 GOST, 3 RC4, 4 Rijndael, 5 Serpent, 6 Skipjack, 7 TEA, 8 Twofish.
    // A buffer of nothing but spaces, or another number, gives "" and calls no cipher; the
    // cipher's errors (CipherError) reach the caller unchanged.
    std::u16string Encripta(std::int32_t Tipo, std::u16string Password, std::u16string Buffer);
    std::u16string Desencripta(std::int32_t Tipo, std::u16string Password, std::u16string Buffer);

    // The instance behind a number (nullptr outside 0-8).
    cifra::CifraTexto *cifra(std::int32_t Tipo);

private:
    clsCrypBlowfish m_blowfish;
    clsCrypDES m_des;
    clsCrypGost m_gost;
    clsCrypRC4 m_rc4;
    clsCrypRijndael m_rijndael;
    clsCrypSerpent m_serpent;
    clsCrypSkipjack m_skipjack;
    clsCrypTEA m_tea;
    clsCrypTwofish m_twofish;
};
