// Serpent: the NESSIE vector through this system's byte mapping, nettle on random keys, the
// padded ECB text form and its edges.
#include "apoio_cifra.h"
#include "oraculo_nettle.h"
#include "support/main_teste.h"

#include "cipher/serpent.h"
#include "cipher/serpent_nucleo.h"

using apoio::hex;

namespace {

// The 4-byte groups in reverse order: this system's mapping to and from the NESSIE convention.
cifra::Bytes gruposInvertidos(const cifra::Bytes &b)
{
    // Groups 0, 1, 2, 3 come out as 3, 2, 1, 0, with the bytes inside each group in their old
    // order. Applying it twice restores the input, so one function maps both ways. The size must
    // be a multiple of 4, or the trailing bytes come out as zero.
    cifra::Bytes r(b.size());
    const std::size_t grupos = b.size() / 4;
    for (std::size_t g = 0; g < grupos; ++g)
        std::copy_n(b.begin() + static_cast<long>(4 * g), 4, r.begin() + static_cast<long>(4 * (grupos - 1 - g)));
    return r;
}

// The same, block by block over a whole text.
cifra::Bytes blocosInvertidos(const cifra::Bytes &b)
{
    cifra::Bytes r;
    // The text must consist of whole 16-byte blocks, as the copy takes 16 bytes at each step.
    // Reversing the groups of the whole text at once would also exchange the blocks.
    for (std::size_t o = 0; o < b.size(); o += 16) {
        const auto inicio = b.begin() + static_cast<long>(o);
        const cifra::Bytes bloco = gruposInvertidos(cifra::Bytes(inicio, inicio + 16));
        r.insert(r.end(), bloco.begin(), bloco.end());
    }
    return r;
}

} // namespace

// Checks SerpentNucleo on single blocks and boxes first, then clsCrypSerpent, whose text form adds
// zero padding and progress events. The core is compared with outside references by reversing the
// groups of key, input and output alike; leaving one of them out would make the results disagree.
class TstSerpent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void examples();
    void nessieVectorThroughMapping();
    void matchesNettleThroughMapping();
    void sBoxesArePermutations();
    void paddedEcbTextForm();
    void passPhraseRules();
    void progressPerBlock();
    void partialCipherTextRaises();
    void longTextsRoundTrip();
    void groupsOfBlocksMatchBlockByBlock();
};

void TstSerpent::examples()
{
    clsCrypSerpent s;
    // An empty text still produces one full block, hence 32 digits.
    const std::u16string c = s.EncryptString(u"", u"", true);
    QCOMPARE(apoio::q(c), QString("454910895019180498D98DF949672BA8"));
    std::u16string copia = c;
    QCOMPARE(apoio::q(s.DecryptString(copia, u"", true)), apoio::q(std::u16string(16, u'\0')));
    // The decoded form is left in the caller's variable.
    QCOMPARE(apoio::q(copia), apoio::q(apoio::texto(hex("454910895019180498D98DF949672BA8"))));
    // The length is not stored anywhere, so 3 characters come back followed by the 13 NULs of the
    // padding.
    std::u16string abc = s.EncryptString(u"abc", u"qualquer", true);
    QCOMPARE(apoio::q(s.DecryptString(abc, u"qualquer", true)), apoio::q(std::u16string(u"abc") + std::u16string(13, u'\0')));
}

void TstSerpent::nessieVectorThroughMapping()
{
    // NESSIE set 1, vector 0 for 256-bit keys: key 80 00 .. 00, zero block.
    const cifra::Bytes nessieChave = hex("8000000000000000000000000000000000000000000000000000000000000000");
    // The reversed key is a temporary that ends with this declaration, so the constructor must not
    // keep its pointer.
    const cifra::SerpentNucleo n(gruposInvertidos(nessieChave).data());
    cifra::Bytes b(16, 0);
    n.cifrarBloco(b.data(), b.data());
    QCOMPARE(apoio::emHex(b), QString("825616C02BE38EBD88463C0EA223AA12"));
    QCOMPARE(apoio::emHex(gruposInvertidos(b)), QString("A223AA1288463C0E2BE38EBD825616C0"));
    n.decifrarBloco(b.data(), b.data());
    QVERIFY(b == cifra::Bytes(16, 0));
}

void TstSerpent::matchesNettleThroughMapping()
{
    const OraculoNettle *nettle = OraculoNettle::carregar();
    if (!nettle)
        QSKIP("nettle is not on this machine");
    auto ctx = OraculoNettle::contexto();
    std::mt19937 g(2000);
    for (int i = 0; i < 300; ++i) {
        const cifra::Bytes k = apoio::aleatorios(g, 32);
        const cifra::Bytes p = apoio::aleatorios(g, 16);
        nettle->serpentChave(ctx.get(), 32, k.data());
        std::uint8_t c[16], d[16];
        nettle->serpentCifrar(ctx.get(), 16, c, p.data());
        nettle->serpentDecifrar(ctx.get(), 16, d, p.data());
        const cifra::SerpentNucleo n(gruposInvertidos(k).data());
        // y is copied before x is enciphered in place, so both directions start from the same
        // random block and each is checked against nettle on its own.
        cifra::Bytes x = gruposInvertidos(p), y = x;
        n.cifrarBloco(x.data(), x.data());
        n.decifrarBloco(y.data(), y.data());
        QCOMPARE(apoio::emHex(gruposInvertidos(x)), apoio::emHex(c, 16));
        QCOMPARE(apoio::emHex(gruposInvertidos(y)), apoio::emHex(d, 16));
    }
}

void TstSerpent::sBoxesArePermutations()
{
    // S0 as published, bitsliced: the 16 inputs side by side in the low bits.
    const std::uint8_t S0[16] = {3, 8, 15, 1, 10, 6, 5, 11, 14, 13, 4, 2, 7, 0, 9, 12};
    std::uint32_t x[4] = {};
    // Bit v of word j is bit j of the input v, which makes the words AAAA, CCCC, F0F0 and FF00.
    // One application of the box thus handles all 16 inputs.
    for (int v = 0; v < 16; ++v)
        for (int j = 0; j < 4; ++j)
            x[j] |= static_cast<std::uint32_t>((v >> j) & 1) << v;
    std::uint32_t y[4] = {x[0], x[1], x[2], x[3]};
    cifra::SerpentNucleo::aplicarCaixa(0, false, y);
    // Collects bit v of the four words back into one output. For v = 0 the expected 3 means bit 0
    // is set in y[0] and y[1] and clear in the other two.
    for (int v = 0; v < 16; ++v) {
        int saida = 0;
        for (int j = 0; j < 4; ++j)
            saida |= static_cast<int>((y[j] >> v) & 1) << j;
        QCOMPARE(saida, int(S0[v]));
    }
    // Every box is undone by its inverse.
    for (int i = 0; i < 8; ++i) {
        std::uint32_t z[4] = {x[0], x[1], x[2], x[3]};
        cifra::SerpentNucleo::aplicarCaixa(i, false, z);
        cifra::SerpentNucleo::aplicarCaixa(i, true, z);
        // Getting all 16 inputs back proves that no two of them share an output. Bits 16 to 31
        // carry input 0 again and must return to zero as well.
        QVERIFY(std::equal(z, z + 4, x));
    }
}

void TstSerpent::paddedEcbTextForm()
{
    clsCrypSerpent s;
    QCOMPARE(s.EncryptString(u"a", u"k", true).size(), std::size_t(32));
    // A text that fills its block exactly gets no extra padding block; the 17th character is what
    // starts a second one.
    QCOMPARE(s.EncryptString(std::u16string(16, u'a'), u"k", true).size(), std::size_t(32));
    QCOMPARE(s.EncryptString(std::u16string(17, u'a'), u"k", true).size(), std::size_t(64));
    // Two equal blocks of text give two equal halves, as nothing is chained from one block to the
    // next.
    const std::u16string doisBlocos = s.EncryptString(std::u16string(32, u'a'), u"k", true);
    QCOMPARE(apoio::q(doisBlocos.substr(0, 32)), apoio::q(doisBlocos.substr(32)));
    QCOMPARE(apoio::q(s.EncryptString(u"mesmo", u"k", true)), apoio::q(s.EncryptString(u"mesmo", u"k", true)));
    std::u16string pagina = s.EncryptString(apoio::todaAPagina(), u"k", false);
    // The page returns without added NULs because it already ends on a block boundary.
    QCOMPARE(apoio::q(s.DecryptString(pagina, u"k", false)), apoio::q(apoio::todaAPagina()));
}

void TstSerpent::passPhraseRules()
{
    clsCrypSerpent s;
    // The key takes one byte per character, so these 32 fill it and whatever follows is ignored.
    // Shorter phrases are completed with zeros, as the 5 + 27 characters below show.
    const std::u16string trinta = std::u16string(32, u'p');
    QCOMPARE(apoio::q(s.EncryptString(u"t", trinta + u"a", true)), apoio::q(s.EncryptString(u"t", trinta + u"b", true)));
    QCOMPARE(apoio::q(s.EncryptString(u"t", u"curta", true)),
             apoio::q(s.EncryptString(u"t", std::u16string(u"curta") + std::u16string(27, u'\0'), true)));
    // No state between calls: each call applies its own pass phrase.
    std::u16string c = s.EncryptString(u"t", u"um", true);
    s.EncryptString(u"t", u"outro", true);
    QCOMPARE(apoio::q(s.DecryptString(c, u"um", true)), apoio::q(std::u16string(u"t") + std::u16string(15, u'\0')));
}

void TstSerpent::progressPerBlock()
{
    clsCrypSerpent s;
    std::vector<int> eventos;
    s.Progress = [&](std::int32_t p) { eventos.push_back(p); };
    std::u16string c = s.EncryptString(std::u16string(32, u'x'), u"k", false);
    // The two directions report differently. For two blocks, deciphering gives the share done
    // before each block, 0 and 50, while enciphering reports 100 for its last one.
    QCOMPARE(eventos, (std::vector<int>{0, 100}));
    eventos.clear();
    s.DecryptString(c, u"k", false);
    QCOMPARE(eventos, (std::vector<int>{0, 50}));
}

void TstSerpent::partialCipherTextRaises()
{
    clsCrypSerpent s;
    std::u16string c = s.EncryptString(u"vinte caracteres....", u"k", false);
    QCOMPARE(c.size(), std::size_t(32));
    // 20 characters are one block and a quarter, which cannot be deciphered.
    std::u16string cortado = c.substr(0, 20);
    const apoio::Erro e = apoio::erroDe([&] { s.DecryptString(cortado, u"k", false); });
    QCOMPARE(e.numero, cifra::kErroTamanho);
    QCOMPARE(e.mensagem, QString("Incorrect size descriptor in Serpent decryption"));
    std::u16string vazio;
    // Empty text is no partial block: it yields an empty result without an error.
    QCOMPARE(apoio::q(s.DecryptString(vazio, u"k", true)), QString());
}

void TstSerpent::longTextsRoundTrip()
{
    clsCrypSerpent s;
    std::u16string longo;
    // 7 has no common factor with 256, so the index passes through all 256 characters before
    // repeating. The 40000 characters are exactly 2500 blocks, so no padding disturbs the
    // comparison.
    for (int i = 0; i < 40000; ++i)
        longo.push_back(apoio::todaAPagina()[static_cast<std::size_t>(i * 7 % 256)]);
    std::u16string c = s.EncryptString(longo, u"k", true);
    const std::u16string volta = s.DecryptString(c, u"k", true);
    QCOMPARE(volta.size(), std::size_t(40000));
    QVERIFY(volta == longo);
}

void TstSerpent::groupsOfBlocksMatchBlockByBlock()
{
    // Texts of no, one and two whole groups of blocks, each with every shorter tail.
    const OraculoNettle *nettle = OraculoNettle::carregar();
    auto ctx = OraculoNettle::contexto();
    std::mt19937 g(2001);
    const std::size_t grupo = cifra::SerpentNucleo::kBlocosPorGrupo;
    // Stopping at 3 * grupo - 1 gives zero, one and two whole groups, with tails from none up to
    // grupo - 1 blocks.
    for (std::size_t blocos = 1; blocos <= 3 * grupo - 1; ++blocos) {
        const cifra::Bytes k = apoio::aleatorios(g, 32);
        const cifra::Bytes p = apoio::aleatorios(g, 16 * blocos);
        const cifra::SerpentNucleo n(k.data());
        cifra::Bytes esperado = p;
        // The reference comes from single-block calls, which do not pass through the grouped path
        // under test.
        for (std::size_t o = 0; o < esperado.size(); o += 16)
            n.cifrarBloco(esperado.data() + o, esperado.data() + o);
        // Nettle is optional here and the slot is not skipped without it, since the comparison
        // with single blocks stands on its own.
        if (nettle) {
            const cifra::Bytes pn = blocosInvertidos(p);
            cifra::Bytes cn(pn.size());
            nettle->serpentChave(ctx.get(), 32, gruposInvertidos(k).data());
            nettle->serpentCifrar(ctx.get(), pn.size(), cn.data(), pn.data());
            QCOMPARE(apoio::emHex(blocosInvertidos(cn)), apoio::emHex(esperado));
        }

        clsCrypSerpent s;
        std::vector<int> eventos;
        s.Progress = [&](std::int32_t v) { eventos.push_back(v); };
        std::u16string c = s.EncryptString(apoio::texto(p), apoio::texto(k), false);
        QCOMPARE(apoio::q(c), apoio::q(apoio::texto(esperado)));
        std::vector<int> porBloco;
        // Expected share before each block, rounded to the nearest whole number: three blocks give
        // 0, 33 and 67.
        for (std::size_t b = 0; b < blocos; ++b)
            porBloco.push_back(static_cast<int>(std::nearbyint(100.0 * double(b) / double(blocos))));
        std::vector<int> aCifrar = porBloco;
        // Enciphering replaces the last value with 100, so a single block reports just 100, while
        // deciphering it reports just 0.
        aCifrar.back() = 100;
        QCOMPARE(eventos, aCifrar);

        eventos.clear();
        QCOMPARE(apoio::q(s.DecryptString(c, apoio::texto(k), false)), apoio::q(apoio::texto(p)));
        QCOMPARE(eventos, porBloco);
    }
}

ZELVANI_TEST_GUILESS_MAIN(TstSerpent)
#include "tst_serpent.moc"
