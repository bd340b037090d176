/*
 * Opens a compound file, loads its sector tables and hands out a named stream that is read by
 * position. The constructor's order matters: the header gives the sector size, the header and the
 * DIFAT give the FAT's sectors, and only with the FAT filled can chains be walked for the
 * directory, the mini stream and the mini FAT. A stream carries its own sector list and a bare
 * pointer back to its container, so the container has to outlive it.
 */
#include "xls/contentor_ole.h"

#include "xls/bytes.h"
#include "xls/falha_xls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xls {

namespace {

constexpr std::uint32_t FimCadeia = 0xFFFFFFFE;
constexpr std::uint32_t Livre = 0xFFFFFFFF;
constexpr std::size_t EntradasDifatCabecalho = 109;
constexpr std::uint32_t SectorMini = 64;

using namespace ProtocoloLeitorXls;

// Compares UTF-16 units with ASCII bytes, folding only A to Z; `caracteres` counts units without
// the closing null.
bool mesmoNome(const char *nome16, std::size_t caracteres, std::string_view procurado)
{
    if (caracteres != procurado.size())
        return false;
    for (std::size_t i = 0; i < caracteres; ++i) {
        const std::uint16_t c = u16(nome16 + 2 * i);
        const auto p = static_cast<unsigned char>(procurado[i]);
        const auto minuscula = [](std::uint16_t x) { return x >= 'A' && x <= 'Z' ? std::uint16_t(x + 32) : x; };
        if (minuscula(c) != minuscula(p))
            return false;
    }
    return true;
}

} // namespace

void FluxoOle::le(std::uint64_t pos, char *destino, std::size_t n) const
{
    // Subtracting keeps a huge `pos` + `n` from wrapping round. It also stops any read of an empty
    // stream, whose sector size is 0, before the division below.
    if (pos > m_tamanho || n > m_tamanho - pos)
        estrutura(Onde::FluxoCortado);
    while (n > 0) {
        const std::uint64_t indice = pos / m_tamanhoSector;
        const auto dentro = std::uint32_t(pos % m_tamanhoSector);
        // Sectors that follow one another in the file are read in one go.
        std::uint64_t fim = indice + 1;
        std::uint64_t bytes = m_tamanhoSector - dentro;
        // With 512-byte sectors, pos 1000 and n 2000 start in sector 1 of the list at byte 488,
        // with 24 bytes left there; four more adjoining sectors bring `bytes` to 2072, and one
        // read takes all 2000.
        while (bytes < n && fim < m_sectores.size() && m_sectores[fim] == m_sectores[fim - 1] + 1) {
            bytes += m_tamanhoSector;
            ++fim;
        }
        const auto parte = std::size_t(std::min<std::uint64_t>(bytes, n));
        const std::uint64_t inicio = std::uint64_t(m_sectores[indice]) * m_tamanhoSector + dentro;
        // A mini sector's place counts within the mini stream, whose own `le` maps it to file
        // sectors; that stream is never mini itself, so this goes one level deep. In the file,
        // sector 0 comes after the header's whole sector, hence the sector added.
        if (m_mini)
            m_contentor->m_miniFluxo.le(inicio, destino, parte);
        else
            m_contentor->leFicheiro(inicio + m_tamanhoSector, destino, parte);
        destino += parte;
        pos += parte;
        n -= parte;
    }
}

ContentorOle::ContentorOle(const char *caminho)
{
    m_ficheiro.fd = ::open(caminho, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (m_ficheiro.fd < 0 || ::fstat(m_ficheiro.fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw FalhaXls(NaoAbre, Onde::Abertura);
    m_tamanhoFicheiro = std::uint64_t(st.st_size);

    char cab[512];
    if (m_tamanhoFicheiro < sizeof cab)
        estrutura(Onde::Cabecalho);
    leFicheiro(0, cab, sizeof cab);
    if (std::memcmp(cab, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
        estrutura(Onde::Cabecalho);
    // Shifts of 9 and 12 give sectors of 512 and 4096 bytes; the 6 is the mini sector's shift and
    // must agree with SectorMini, 64.
    const std::uint16_t deslocamento = u16(cab + 30);
    if ((deslocamento != 9 && deslocamento != 12) || u16(cab + 32) != 6)
        estrutura(Onde::Cabecalho);
    m_sector = 1u << deslocamento;
    m_versao4 = deslocamento == 12;
    // Rounded up, so a partial last sector counts: 1300 bytes with 512-byte sectors leave 788
    // after the header, hence 2.
    m_sectores = m_tamanhoFicheiro > m_sector ? (m_tamanhoFicheiro - m_sector + m_sector - 1) / m_sector : 0;
    m_inicioDirectorio = u32(cab + 48);
    m_corteMini = u32(cab + 56);

    // The FAT's own sectors: the first 109 in the header, the rest along the DIFAT chain.
    const std::uint32_t sectoresFat = u32(cab + 44);
    // Checked before the reserve, so the file's real size bounds the memory asked for.
    if (sectoresFat > m_sectores)
        estrutura(Onde::TabelaSectores);
    std::vector<std::uint32_t> fat;
    fat.reserve(sectoresFat);
    for (std::size_t i = 0; i < EntradasDifatCabecalho && fat.size() < sectoresFat; ++i)
        if (const std::uint32_t s = u32(cab + 76 + 4 * i); s != Livre)
            fat.push_back(s);
    std::uint32_t difat = u32(cab + 68);
    const std::uint32_t sectoresDifat = u32(cab + 72);
    std::vector<char> sector(m_sector);
    // A DIFAT sector ends with the number of the next: at 512 bytes, 127 entries and then the link
    // at byte 508. Counting the steps ends a chain that loops.
    for (std::uint64_t passos = 0; fat.size() < sectoresFat && difat != FimCadeia && difat != Livre; ++passos) {
        if (passos >= sectoresDifat || passos >= m_sectores || difat >= m_sectores)
            estrutura(Onde::TabelaSectores);
        leFicheiro((std::uint64_t(difat) + 1) * m_sector, sector.data(), m_sector);
        const std::size_t porSector = m_sector / 4 - 1;
        for (std::size_t i = 0; i < porSector && fat.size() < sectoresFat; ++i)
            if (const std::uint32_t s = u32(sector.data() + 4 * i); s != Livre)
                fat.push_back(s);
        difat = u32(sector.data() + 4 * porSector);
    }
    // Entries past the file's last sector could only lead out of it.
    leTabela(fat, m_fat, std::size_t(m_sectores));

    // The mini stream (the root entry's) and its FAT: only as much as the root's size covers.
    char raiz[128];
    // One sector is enough, as the root is the directory's first entry; `cadeia` gives at least
    // one sector or throws, so front() exists.
    const std::vector<std::uint32_t> directorio = cadeia(m_inicioDirectorio, m_sector);
    leFicheiro((std::uint64_t(directorio.front()) + 1) * m_sector, raiz, sizeof raiz);
    // Without a root entry there is no mini stream: a stream that needs one is then refused.
    const Entrada r = entrada(raiz);
    if (r.tipo == 5 && r.tamanho > 0 && r.inicio != FimCadeia) {
        // Built before the mini FAT is sized: it proves that the root's size fits in the file,
        // which bounds `miniSectores` and the table made from it.
        m_miniFluxo = fluxoDe(r, false);
        const std::uint64_t miniSectores = (r.tamanho + SectorMini - 1) / SectorMini;
        const std::uint32_t inicioMiniFat = u32(cab + 60);
        if (inicioMiniFat != FimCadeia && u32(cab + 64) > 0) {
            // The smaller of the declared size and the need in whole sectors: a root of 6400 bytes
            // has 100 mini sectors, 400 bytes of entries, so one 512-byte sector is read whatever
            // the header says.
            const std::uint64_t bytesMiniFat = std::min<std::uint64_t>(std::uint64_t(u32(cab + 64)) * m_sector,
                                                                        (miniSectores * 4 + m_sector - 1) / m_sector * m_sector);
            leTabela(cadeia(inicioMiniFat, bytesMiniFat), m_miniFat, std::size_t(miniSectores));
        }
    }
}

ContentorOle::Descritor::~Descritor()
{
    if (fd >= 0)
        ::close(fd);
}

void ContentorOle::leFicheiro(std::uint64_t pos, char *destino, std::size_t n) const
{
    while (n > 0) {
        // pread may return fewer bytes than asked, hence the loop, and it leaves the descriptor's
        // own position alone.
        const ssize_t r = ::pread(m_ficheiro.fd, destino, n, off_t(pos));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw FalhaXls(NaoAbre, Onde::Abertura);
        if (r == 0)
            estrutura(Onde::Cadeia); // a sector past the end of the file
        destino += r;
        pos += std::uint64_t(r);
        n -= std::size_t(r);
    }
}

// The entries of a table (FAT or mini FAT) spread over `sectores`, at most `entradas` of them;
// the rest stay free.
void ContentorOle::leTabela(const std::vector<std::uint32_t> &sectores, std::vector<std::uint32_t> &tabela,
                            std::size_t entradas) const
{
    // A chain that steps onto an entry left free gets Livre, which lies past the table's end and
    // is refused by the walkers' bound check.
    tabela.assign(entradas, Livre);
    std::vector<char> sector(m_sector);
    const std::size_t porSector = m_sector / 4;
    std::size_t feitas = 0;
    for (const std::uint32_t s : sectores) {
        if (feitas >= entradas)
            break;
        if (s >= m_sectores)
            estrutura(Onde::TabelaSectores);
        leFicheiro((std::uint64_t(s) + 1) * m_sector, sector.data(), m_sector);
        for (std::size_t i = 0; i < porSector && feitas < entradas; ++i)
            tabela[feitas++] = u32(sector.data() + 4 * i);
    }
}

// The sectors of a chain in the FAT, as many as `tamanho` bytes need (at least one), each in
// the file.
std::vector<std::uint32_t> ContentorOle::cadeia(std::uint32_t inicio, std::uint64_t tamanho) const
{
    // Rounds up: 1000 bytes need 2 sectors of 512. The bound that follows comes before the
    // reserve.
    const std::uint64_t precisos = std::max<std::uint64_t>(1, (tamanho + m_sector - 1) / m_sector);
    if (precisos > m_sectores)
        estrutura(Onde::Cadeia);
    std::vector<std::uint32_t> sectores;
    sectores.reserve(std::size_t(precisos));
    std::uint32_t s = inicio;
    while (sectores.size() < precisos) {
        // Also catches FimCadeia and Livre, so a chain that ends before the size is covered is
        // refused here. The link after the last needed sector is fetched but not tested.
        if (s >= m_fat.size())
            estrutura(Onde::Cadeia);
        sectores.push_back(s);
        s = m_fat[s];
    }
    return sectores;
}

// `bytes` must hold a whole 128-byte directory entry. Only the size's low 32 bits are kept.
ContentorOle::Entrada ContentorOle::entrada(const char *bytes) const
{
    Entrada e;
    e.tipo = std::uint8_t(bytes[66]);
    e.inicio = u32(bytes + 116);
    e.tamanho = u32(bytes + 120);
    // Version 3 files may leave anything in the size's high half.
    if (m_versao4 && u32(bytes + 124) != 0)
        estrutura(Onde::Directorio);
    return e;
}

FluxoOle ContentorOle::fluxoDe(const Entrada &e, bool podeSerMini) const
{
    FluxoOle f;
    f.m_contentor = this;
    f.m_tamanho = e.tamanho;
    if (e.tamanho == 0)
        return f;
    // With a cut of 4096, a stream of 4095 bytes takes 64 mini sectors and one of 4096 takes the
    // ordinary chain. The root's own stream comes with `podeSerMini` false, since the mini stream
    // lives in ordinary sectors.
    if (podeSerMini && e.tamanho < m_corteMini) {
        // Bounds the sector list below; without a mini stream its size is 0, and so the request
        // fails here.
        if (e.tamanho > m_miniFluxo.tamanho())
            estrutura(Onde::Cadeia);
        f.m_mini = true;
        f.m_tamanhoSector = SectorMini;
        const std::uint64_t precisos = (e.tamanho + SectorMini - 1) / SectorMini;
        std::uint32_t s = e.inicio;
        while (f.m_sectores.size() < precisos) {
            if (s >= m_miniFat.size())
                estrutura(Onde::Cadeia);
            f.m_sectores.push_back(s);
            s = m_miniFat[s];
        }
        return f;
    }
    f.m_tamanhoSector = m_sector;
    f.m_sectores = cadeia(e.inicio, e.tamanho);
    return f;
}

FluxoOle ContentorOle::fluxo(std::initializer_list<std::string_view> nomes) const
{
    // The directory's length is known only by walking it: at most as many sectors as the file has.
    std::vector<char> sector(m_sector);
    std::uint32_t s = m_inicioDirectorio;
    for (std::uint64_t passos = 0; s != FimCadeia; ++passos) {
        if (passos >= m_sectores || s >= m_fat.size())
            estrutura(Onde::Directorio);
        leFicheiro((std::uint64_t(s) + 1) * m_sector, sector.data(), m_sector);
        for (std::uint32_t i = 0; i < m_sector / 128; ++i) {
            const char *b = sector.data() + 128 * i;
            const std::uint16_t bytesNome = u16(b + 64);
            // Type 2 is a stream. The name's length is in bytes and counts the closing null:
            // "Book" gives 10, so 10 / 2 - 1 = 4 characters, and the limit of 64 gives 31.
            if (b[66] != 2 || bytesNome < 2 || bytesNome > 64 || bytesNome % 2 != 0)
                continue;
            for (const std::string_view nome : nomes)
                if (mesmoNome(b, bytesNome / 2 - 1, nome))
                    return fluxoDe(entrada(b), true);
        }
        s = m_fat[s];
    }
    throw FalhaXls(NaoLivro, Onde::SemLivro);
}

} // namespace xls
