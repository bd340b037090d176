/*
 * Resolves nettle's cipher functions by name from the shared library and hands them out as typed
 * function pointers, so nothing links against nettle and a machine without it still builds and
 * runs. The first call to carregar() opens the library and binds the whole table; later calls
 * return that same result, including a null one. A caller checks for null, takes a zeroed block
 * from contexto(), passes it to a key-setting pointer, and then gives the same block to the
 * matching cipher pointer.
 */
#pragma once
// Debian's nettle, loaded at run time when the machine has it, as an independent implementation
// of the standard ciphers to compare against (tests and benchmarks only; never the program).
// Contexts are opaque storage large enough for every nettle context used here.

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#if __has_include(<nettle/twofish.h>)
#include <nettle/aes.h>
#include <nettle/arcfour.h>
#include <nettle/blowfish.h>
#include <nettle/des.h>
#include <nettle/serpent.h>
#include <nettle/twofish.h>
#endif

// The table is all or nothing: an instance reached through carregar() has each pointer bound, so
// callers test the instance and not the single members.
class OraculoNettle {
public:
    struct Contexto {
        alignas(64) unsigned char dados[8192];
    };
    using Cifrar = void (*)(const void *ctx, std::size_t n, std::uint8_t *dst, const std::uint8_t *src);
    using ChaveComTamanho = void (*)(void *ctx, std::size_t n, const std::uint8_t *key);
    using ChaveComTamanhoInt = int (*)(void *ctx, std::size_t n, const std::uint8_t *key);
    using ChaveFixa = void (*)(void *ctx, const std::uint8_t *key);
    using ChaveFixaInt = int (*)(void *ctx, const std::uint8_t *key);
    using Fluxo = void (*)(void *ctx, std::size_t n, std::uint8_t *dst, const std::uint8_t *src);
    using Cbc = void (*)(const void *ctx, Cifrar f, std::size_t bloco, std::uint8_t *iv, std::size_t n,
                         std::uint8_t *dst, const std::uint8_t *src);

    // nullptr when nettle is not on the machine.
    static const OraculoNettle *carregar()
    {
        // A function-local static runs abrir() once, even with concurrent first calls, and keeps a
        // failed result too.
        static const std::unique_ptr<OraculoNettle> oraculo = abrir();
        return oraculo.get();
    }

    static std::unique_ptr<Contexto> contexto() { return std::make_unique<Contexto>(); }

    ChaveFixaInt desChave;
    Cifrar desCifrar, desDecifrar;
    ChaveComTamanhoInt blowfishChave;
    Cifrar blowfishCifrar, blowfishDecifrar;
    ChaveComTamanho arcfourChave;
    Fluxo arcfourCifrar;
    ChaveComTamanho serpentChave;
    Cifrar serpentCifrar, serpentDecifrar;
    ChaveComTamanho twofishChave;
    Cifrar twofishCifrar, twofishDecifrar;
    ChaveFixa aes128Chave, aes192Chave, aes256Chave;
    Cifrar aes128Cifrar, aes192Cifrar, aes256Cifrar;
    // Takes the block function as an argument, for example aes128Cifrar with a bloco of 16, and
    // writes the running chaining value back into iv.
    Cbc cbcCifrar;

private:
    static std::unique_ptr<OraculoNettle> abrir()
    {
#if __has_include(<nettle/twofish.h>)
        // The nettle headers serve this size check alone; where they are absent it is compiled out
        // and the library can still be loaded.
        static_assert(sizeof(struct blowfish_ctx) <= sizeof(Contexto) && sizeof(struct twofish_ctx) <= sizeof(Contexto)
                      && sizeof(struct serpent_ctx) <= sizeof(Contexto) && sizeof(struct arcfour_ctx) <= sizeof(Contexto)
                      && sizeof(struct aes256_ctx) <= sizeof(Contexto) && sizeof(struct des_ctx) <= sizeof(Contexto));
#endif
        // The handle is never closed, because the pointers bound below stay valid only while the
        // library is loaded. Another soname counts as nettle being absent.
        void *biblioteca = dlopen("libnettle.so.8", RTLD_NOW | RTLD_LOCAL);
        if (!biblioteca)
            return nullptr;
        auto o = std::make_unique<OraculoNettle>();
        bool completo = true;
        // One missing symbol turns completo false for good, and the remaining names are still
        // looked up. decltype(funcao) is a reference type, so the reference is removed to cast to
        // the pointer type itself.
        const auto ligar = [&](auto &funcao, const char *nome) {
            void *simbolo = dlsym(biblioteca, nome);
            completo = completo && simbolo;
            funcao = reinterpret_cast<std::remove_reference_t<decltype(funcao)>>(simbolo);
        };
        ligar(o->desChave, "nettle_des_set_key");
        ligar(o->desCifrar, "nettle_des_encrypt");
        ligar(o->desDecifrar, "nettle_des_decrypt");
        ligar(o->blowfishChave, "nettle_blowfish_set_key");
        ligar(o->blowfishCifrar, "nettle_blowfish_encrypt");
        ligar(o->blowfishDecifrar, "nettle_blowfish_decrypt");
        ligar(o->arcfourChave, "nettle_arcfour_set_key");
        ligar(o->arcfourCifrar, "nettle_arcfour_crypt");
        ligar(o->serpentChave, "nettle_serpent_set_key");
        ligar(o->serpentCifrar, "nettle_serpent_encrypt");
        ligar(o->serpentDecifrar, "nettle_serpent_decrypt");
        ligar(o->twofishChave, "nettle_twofish_set_key");
        ligar(o->twofishCifrar, "nettle_twofish_encrypt");
        ligar(o->twofishDecifrar, "nettle_twofish_decrypt");
        ligar(o->aes128Chave, "nettle_aes128_set_encrypt_key");
        ligar(o->aes192Chave, "nettle_aes192_set_encrypt_key");
        ligar(o->aes256Chave, "nettle_aes256_set_encrypt_key");
        ligar(o->aes128Cifrar, "nettle_aes128_encrypt");
        ligar(o->aes192Cifrar, "nettle_aes192_encrypt");
        ligar(o->aes256Cifrar, "nettle_aes256_encrypt");
        ligar(o->cbcCifrar, "nettle_cbc_encrypt");
        return completo ? std::move(o) : nullptr;
    }
};
