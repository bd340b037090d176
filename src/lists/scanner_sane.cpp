/*
 * Scans one page through the SANE library and saves it as a JPEG. An acquisition starts a library
 * session, opens the first device, reads the page's frames into memory, turns a single frame into
 * an image and writes the file. Scope objects undo each step in reverse, so the device is closed
 * before the session ends, whichever step fails. The scanner in use is a process-wide pointer,
 * which a caller can redirect to another implementation.
 */
#include "lists/scanner.h"

#include <QByteArray>
#include <QImage>
#include <QSaveFile>

#include <cstring>

#include <sane/sane.h>

namespace {

// sane_init for a scope, sane_exit at its end.
class SessaoSane {
public:
    SessaoSane() { m_ok = sane_init(nullptr, nullptr) == SANE_STATUS_GOOD; }
    ~SessaoSane()
    {
        // sane_exit is called only to match a sane_init that succeeded.
        if (m_ok)
            sane_exit();
    }
    // A copy would end the library a second time.
    SessaoSane(const SessaoSane &) = delete;
    SessaoSane &operator=(const SessaoSane &) = delete;

    bool ok() const { return m_ok; }
    // The name of the first device, or "" when there is none.
    QByteArray primeiroDispositivo() const
    {
        // The list belongs to SANE and lasts only until the next device query or sane_exit, so the
        // name is copied out. SANE_FALSE asks for network devices as well as local ones.
        const SANE_Device **lista = nullptr;
        if (!m_ok || sane_get_devices(&lista, SANE_FALSE) != SANE_STATUS_GOOD || !lista || !lista[0])
            return {};
        return QByteArray(lista[0]->name);
    }

private:
    bool m_ok = false;
};

// An open device, cancelled and closed at the end of the scope.
class DispositivoSane {
public:
    explicit DispositivoSane(const QByteArray &nome)
    {
        // A null handle marks a failed open; the destructor then has nothing to cancel or close.
        if (sane_open(nome.constData(), &m_h) != SANE_STATUS_GOOD)
            m_h = nullptr;
    }
    ~DispositivoSane()
    {
        if (m_h) {
            sane_cancel(m_h);
            sane_close(m_h);
        }
    }
    DispositivoSane(const DispositivoSane &) = delete;
    DispositivoSane &operator=(const DispositivoSane &) = delete;

    SANE_Handle handle() const { return m_h; }

private:
    SANE_Handle m_h = nullptr;
};

struct Quadro {
    SANE_Parameters p{};
    QByteArray dados;
};

// Every frame of one page, each read to its end.
bool lerPagina(SANE_Handle h, QList<Quadro> &quadros)
{
    // The limit of 8 frames stops a device that never reports a last frame from looping forever.
    for (int guarda = 0; guarda < 8; ++guarda) {
        if (sane_start(h) != SANE_STATUS_GOOD)
            return false;
        Quadro q;
        // Asked after sane_start, because only then are the values exact for the frame. A line
        // size of zero is refused here, as imagemDe divides by it.
        if (sane_get_parameters(h, &q.p) != SANE_STATUS_GOOD || q.p.bytes_per_line <= 0)
            return false;
        SANE_Byte buffer[32768];
        for (;;) {
            SANE_Int lidos = 0;
            const SANE_Status estado = sane_read(h, buffer, sizeof buffer, &lidos);
            if (estado == SANE_STATUS_EOF)
                break;
            if (estado != SANE_STATUS_GOOD)
                return false;
            q.dados.append(reinterpret_cast<const char *>(buffer), lidos);
        }
        const bool ultimo = q.p.last_frame;
        quadros.append(std::move(q));
        if (ultimo)
            return true;
    }
    return false;
}

// The page as an image; a null image for a format this program does not take.
QImage imagemDe(const Quadro &q)
{
    const SANE_Parameters &p = q.p;
    const int largura = p.pixels_per_line;
    const int bpl = p.bytes_per_line;
    // The line count may be unknown beforehand (-1): the bytes read tell it.
    const int linhas = static_cast<int>(q.dados.size() / bpl);
    if (largura <= 0 || linhas <= 0)
        return {};
    const auto *origem = reinterpret_cast<const uchar *>(q.dados.constData());

    if (p.format == SANE_FRAME_GRAY && p.depth == 8 && bpl >= largura) {
        QImage img(largura, linhas, QImage::Format_Grayscale8);
        // Copied line by line because the two sides pad differently: SANE lines are bpl bytes
        // long, QImage lines are aligned to 4 bytes.
        for (int y = 0; y < linhas; ++y)
            std::memcpy(img.scanLine(y), origem + qsizetype(y) * bpl, largura);
        return img;
    }
    if (p.format == SANE_FRAME_GRAY && p.depth == 1 && bpl * 8 >= largura) {
        QImage img(largura, linhas, QImage::Format_Grayscale8);
        for (int y = 0; y < linhas; ++y) {
            const uchar *l = origem + qsizetype(y) * bpl;
            uchar *d = img.scanLine(y);
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x80 >> 2, that
            // is 0x20.
            for (int x = 0; x < largura; ++x)
                d[x] = (l[x / 8] & (0x80 >> (x % 8))) ? 0 : 255; // bit set = black
        }
        return img;
    }
    if (p.format == SANE_FRAME_RGB && p.depth == 8 && bpl >= 3 * largura) {
        QImage img(largura, linhas, QImage::Format_RGB888);
        for (int y = 0; y < linhas; ++y)
            std::memcpy(img.scanLine(y), origem + qsizetype(y) * bpl, qsizetype(3) * largura);
        return img;
    }
    return {};
}

ScannerSane g_sane;
Scanner *g_actual = &g_sane;

} // namespace

bool ScannerSane::isAvailable()
{
    const SessaoSane sessao;
    return !sessao.primeiroDispositivo().isEmpty();
}

bool ScannerSane::acquire(QString &path)
{
    const SessaoSane sessao;
    const QByteArray nome = sessao.primeiroDispositivo();
    if (nome.isEmpty())
        return false;
    // Declared outside the block so the image outlives the device, which is closed before the file
    // is written.
    QImage img;
    {
        const DispositivoSane dispositivo(nome);
        if (!dispositivo.handle())
            return false;
        QList<Quadro> quadros;
        // Exactly one frame is accepted, so a device that sends red, green and blue as three
        // separate frames gives false.
        if (!lerPagina(dispositivo.handle(), quadros) || quadros.size() != 1)
            return false;
        img = imagemDe(quadros.first());
    }
    if (img.isNull())
        return false;
    // Written aside and renamed, so a failed save leaves no half file behind.
    QSaveFile ficheiro(path);
    return ficheiro.open(QIODevice::WriteOnly) && img.save(&ficheiro, "JPG") && ficheiro.commit();
}

Scanner &Scanner::actual() { return *g_actual; }

Scanner *Scanner::instalar(Scanner *s)
{
    Scanner *antigo = g_actual;
    // g_actual is never null, which lets actual() dereference it unchecked. Handing the returned
    // pointer back later restores the earlier scanner, SANE's included.
    g_actual = s ? s : &g_sane;
    return antigo;
}
