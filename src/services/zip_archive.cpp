/*
 * Writes and reads zip archives through libzip, deflating large or streamed members here on
 * several threads and inflating plain deflated members through ISA-L. Packing first registers
 * sources; zip_close then pulls the bytes out of them, so the compression and the packing progress
 * run inside that call. Extraction to a folder, archives held in memory and Leitura all open
 * members with Membro::abreIndice and read them with Membro::le. A zip_t is held by a handle that
 * discards it unwritten, so a failed step just returns, while a successful zip_close has freed it
 * and the handle must be released.
 */
#include "services/zip_archive.h"

#include "util/cp1252.h"
#include "util/erros_numeros.h"
#include "util/ficheiro_normal.h"
#include "util/runtime_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <QThread>
#include <QtEndian>

#include <isa-l/igzip_lib.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <optional>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace {

QString textoErro(zip_error_t *erro) { return QString::fromUtf8(zip_error_strerror(erro)); }

// Used by emMemoria, which reports failure by throwing where the file-based methods fill a
// Resultado. `passo` names the stage that failed and stands in the message before libzip's own
// text.
RuntimeError erroZip(const char *passo, zip_error_t *erro)
{
    return RuntimeError(ErroNumero::ConteudoNaoSuportadoCom,
                        QStringLiteral("Arquivo zip (%1): %2").arg(QString::fromLatin1(passo), textoErro(erro)));
}

// Discarding writes nothing and leaves the file on disk as it was, so an early return while
// packing drops the pending changes. After zip_close succeeds the pointer is already freed:
// release() must follow, or it is freed twice.
struct FechaArquivo {
    void operator()(zip_t *za) const { zip_discard(za); }
};
// Sources are reference counted: this gives back one reference, and the source goes when the last
// one does.
struct LibertaFonte {
    void operator()(zip_source_t *s) const { zip_source_free(s); }
};
using Arquivo = std::unique_ptr<zip_t, FechaArquivo>;

// Names written by this program are UTF-8; older archives carry the workstation's code page.
QString nomeDaEntrada(const char *bruto)
{
    const QByteArray b(bruto);
    const QString utf8 = QString::fromUtf8(b);
    // Bytes that are not UTF-8 decode to the replacement character and encode back differently,
    // which tells the two encodings apart. A lone 0xE9 comes back as 0xEF 0xBF 0xBD, so the name
    // is read as code page 1252, where it is "é".
    if (utf8.toUtf8() == b)
        return utf8;
    const std::u16string t = cp1252::descodificar(std::string(b.constData(), static_cast<std::size_t>(b.size())));
    return QString(reinterpret_cast<const QChar *>(t.data()), static_cast<qsizetype>(t.size()));
}

bool corresponde(const QString &nome, const QString &especificacao)
{
    // As a wildcard, "*.*" would ask for a dot in the name; here it stands for everything, so
    // "LEIAME" matches too.
    if (especificacao == u"*.*" || especificacao == u"*")
        return true;
    // Without a wildcard the name is compared as text, so characters such as "[" that mean
    // something in a pattern keep their plain meaning.
    if (!especificacao.contains(u'*') && !especificacao.contains(u'?'))
        return nome.compare(especificacao, Qt::CaseInsensitive) == 0;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                                    especificacao),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(nome).hasMatch();
}

// Shared by libzip's callback and DeflateParalelo during one pack. It points to the caller's
// function without owning it, so both must outlive zip_close.
struct EstadoProgresso {
    const ZipArchive::Progresso *progresso;
    QString item;
    // Starts below zero so that a first report of 0% still goes out.
    int ultimo = -1;

    // Percentages only go up: the deflating of a large member reports its own, libzip the rest.
    void relata(double fraccao)
    {
        // The fraction is cut, not rounded, and kept within 0 to 100: 0.378 gives 37. A later
        // 0.374 also gives 37 and is not reported again.
        const int p = qBound(0, static_cast<int>(fraccao * 100.0), 100);
        if (p > ultimo && *progresso) {
            ultimo = p;
            (*progresso)(item, p);
        }
    }
};

void aoProgredir(zip_t *, double fraccao, void *ud) { static_cast<EstadoProgresso *>(ud)->relata(fraccao); }

// A piece of a member deflated on its own thread: raw deflate primed with the window of bytes
// before it, ended by a sync flush (or the stream's end for the last one), so that the pieces
// joined in order are one deflate stream.
struct PedacoDeflate {
    // 4 MiB of input a piece: enough work to be worth a thread, and it fits zlib's 32-bit
    // counters.
    static constexpr qint64 Tamanho = 4 << 20;
    // 32 KiB, the furthest back a deflate match can reach; a longer dictionary would gain nothing.
    static constexpr qint64 Janela = 32 << 10;

    QByteArray bytes;
    // Checksum of this piece's input alone, started afresh; the reader joins it to those before it
    // with crc32_combine, which also needs `tamanho`.
    uLong crc = 0;
    qint64 tamanho = 0;
    // Stays false until deflate has taken the whole input, so a piece that failed early is
    // recognised by whoever takes it from the queue.
    bool ok = false;

    // Touches nothing but its arguments, so many can run at once. `antes` points to the
    // `tamanhoAntes` bytes that come just before the piece in the member; the caller keeps both
    // ranges alive until the task ends.
    static PedacoDeflate comprime(const uchar *inicio, qint64 tamanho, const uchar *antes, qint64 tamanhoAntes,
                                  int nivel, bool ultimo)
    {
        PedacoDeflate s;
        s.tamanho = tamanho;
        s.crc = crc32_z(crc32(0, nullptr, 0), inicio, static_cast<z_size_t>(tamanho));
        z_stream z{};
        // Negative window bits ask for raw deflate, without zlib's header and trailer: a zip
        // member stores it so, and a header between pieces would break the joined stream.
        if (deflateInit2(&z, nivel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return s;
        // The decoder will have these bytes in its window when it reaches the piece, so matches
        // may point into them. The first piece of a member has none.
        if (tamanhoAntes > 0)
            deflateSetDictionary(&z, antes, static_cast<uInt>(tamanhoAntes));
        // deflateBound counts for one finished stream; the 16 bytes more leave room for the marker
        // a sync flush adds, so a single deflate call is enough.
        s.bytes.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(tamanho)) + 16));
        z.next_in = const_cast<Bytef *>(inicio);
        z.avail_in = static_cast<uInt>(tamanho);
        z.next_out = reinterpret_cast<Bytef *>(s.bytes.data());
        z.avail_out = static_cast<uInt>(s.bytes.size());
        const int r = deflate(&z, ultimo ? Z_FINISH : Z_SYNC_FLUSH);
        // A closed stream answers Z_STREAM_END. A flushed one answers Z_OK, which alone does not
        // prove that the input was used up, hence the look at avail_in.
        s.ok = ultimo ? r == Z_STREAM_END : r == Z_OK && z.avail_in == 0;
        s.bytes.resize(static_cast<qsizetype>(z.total_out));
        deflateEnd(&z);
        return s;
    }
};

// What both deflating sources answer alike: the member's state (its size once `tamanhoMembro`
// gives it), their error, their end, and the commands they take.
template <typename Fonte>
zip_int64_t respostaComum(Fonte *d, void *dados, zip_uint64_t tamanho, zip_source_cmd_t cmd,
                          std::optional<qint64> tamanhoMembro)
{
    switch (cmd) {
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(dados);
        zip_stat_init(st);
        // The method is stated as deflate from the start, which tells libzip that the bytes it
        // reads are compressed already and are not to be deflated again.
        st->valid = ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME;
        st->comp_method = ZIP_CM_DEFLATE;
        st->mtime = static_cast<time_t>(d->m_data);
        if (tamanhoMembro) {
            st->valid |= ZIP_STAT_SIZE;
            st->size = static_cast<zip_uint64_t>(*tamanhoMembro);
        }
        // Checksum and compressed size are known only once the last byte was handed out; stated
        // earlier they would be those of the pieces taken so far.
        if (d->m_terminado) {
            st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
            st->crc = static_cast<zip_uint32_t>(d->m_crc);
            st->comp_size = d->m_comprimido;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&d->m_erro, dados, tamanho);
    // libzip owns the object once zip_source_function accepted it, and this command is where it is
    // deleted; its destructor waits for the tasks still running.
    case ZIP_SOURCE_FREE:
        delete d;
        return 0;
    // Seeking is not among the commands, so libzip reads these sources straight through. The -1
    // closes the list.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&d->m_erro, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// A large file deflated on several threads, pieces of a few megabytes each primed with the
// 32 KiB before them, so the archive is hardly larger than with one stream. Each piece but the
// last ends on a byte boundary without closing the stream (a sync flush), so the pieces joined
// are one deflate stream; their checksums combine into the file's. libzip copies what this
// source gives as the member's compressed data.
class DeflateParalelo {
public:
    // Files from this size on take the parallel path. One of exactly 4 MiB is a single piece; one
    // byte more makes two.
    static constexpr qint64 Minimo = 4 << 20;

    // Size and date are taken here, since libzip may ask for them before it opens the source;
    // abre() checks later that the size still holds.
    DeflateParalelo(const QString &caminho, int nivel, EstadoProgresso *progresso, int membro, int membros)
        : m_ficheiro(caminho), m_nivel(nivel), m_progresso(progresso), m_membro(membro), m_membros(membros)
    {
        zip_error_init(&m_erro);
        const QFileInfo info(caminho);
        m_tamanho = info.size();
        m_data = info.lastModified().toSecsSinceEpoch();
    }
    ~DeflateParalelo()
    {
        espera();
        zip_error_fini(&m_erro);
    }
    DeflateParalelo(const DeflateParalelo &) = delete;
    template <typename Fonte>
    friend zip_int64_t respostaComum(Fonte *, void *, zip_uint64_t, zip_source_cmd_t, std::optional<qint64>);
    DeflateParalelo &operator=(const DeflateParalelo &) = delete;

    // The function libzip calls for each command, `ud` being the object given to
    // zip_source_function. Opening, reading and closing are handled here; the rest is common to
    // both sources, with the size known from the start.
    static zip_int64_t chamada(void *ud, void *dados, zip_uint64_t tamanho, zip_source_cmd_t cmd)
    {
        auto *d = static_cast<DeflateParalelo *>(ud);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            return d->abre() ? 0 : -1;
        case ZIP_SOURCE_READ:
            return d->le(static_cast<char *>(dados), tamanho);
        case ZIP_SOURCE_CLOSE:
            d->espera();
            d->m_ficheiro.close();
            return 0;
        default:
            return respostaComum(d, dados, tamanho, cmd, d->m_tamanho);
        }
    }

private:
    using Saida = PedacoDeflate;
    static constexpr qint64 Pedaco = PedacoDeflate::Tamanho;
    static constexpr qint64 Janela = PedacoDeflate::Janela;

    bool abre()
    {
        espera();
        m_fila.clear();
        m_proximo = 0;
        m_atual = Saida();
        m_lidos = 0;
        m_crc = crc32(0, nullptr, 0);
        m_comprimido = 0;
        m_terminado = false;
        // The size was already stated to libzip, and the pieces are cut by it: a file that grew or
        // shrank since the constructor is refused instead of packed with a wrong size.
        if (!m_ficheiro.open(QIODevice::ReadOnly) || m_ficheiro.size() != m_tamanho) {
            zip_error_set(&m_erro, ZIP_ER_OPEN, 0);
            return false;
        }
        // An empty range cannot be mapped, so an empty file keeps a null pointer.
        m_mapa = m_tamanho > 0 ? m_ficheiro.map(0, m_tamanho) : nullptr;
        if (m_tamanho > 0 && !m_mapa) {
            zip_error_set(&m_erro, ZIP_ER_READ, 0);
            return false;
        }
        // Twice the threads, so that some pieces wait finished while others run: 4 processors give
        // 8 pieces in flight, and 8 or more give 16, or 64 MiB of input.
        m_emVoo = std::clamp(QThread::idealThreadCount(), 1, 8) * 2;
        lanca();
        return true;
    }

    // Keeps `m_emVoo` pieces deflating ahead of the reader.
    void lanca()
    {
        // Rounded up, and at least one, since an empty file too needs a closed stream. 10 MiB
        // makes 3 pieces, starting at 0, 4 and 8 MiB, the last of 2 MiB.
        const qint64 pedacos = std::max<qint64>(1, (m_tamanho + Pedaco - 1) / Pedaco);
        while (static_cast<qint64>(m_fila.size()) < m_emVoo && m_proximo < pedacos) {
            const qint64 de = m_proximo * Pedaco;
            const qint64 tamanho = std::min(Pedaco, m_tamanho - de);
            // How much there is before the piece, up to the window: 0 for the first piece, 32 KiB
            // for the others.
            const qint64 antes = std::min(de, Janela);
            const uchar *base = m_mapa;
            // The piece that closes the stream; a second one closed, or none, would leave the
            // member unreadable.
            const bool ultimo = m_proximo + 1 == pedacos;
            // Each task gets plain values and a pointer into the mapping, nothing of the object's
            // changing state, so no lock is needed. The queue keeps the pieces in file order
            // whatever order they end in.
            m_fila.push_back(std::async(std::launch::async, [base, de, tamanho, antes, nivel = m_nivel, ultimo] {
                return PedacoDeflate::comprime(base + de, tamanho, base + de - antes, antes, nivel, ultimo);
            }));
            ++m_proximo;
        }
    }

    // Fills `destino` from the finished pieces, in order, going on to the next piece when one runs
    // out. A count below `tamanho` means the end; the call after that gives 0, and -1 means
    // failure.
    zip_int64_t le(char *destino, zip_uint64_t tamanho)
    {
        zip_uint64_t dados = 0;
        while (dados < tamanho) {
            // The current piece is used up, or none was taken yet.
            if (m_posicao == m_atual.bytes.size()) {
                if (m_fila.empty()) {
                    // Set when the reader asks for more than there is: from here on the stat
                    // command states the checksum and compressed size.
                    m_terminado = true;
                    break;
                }
                // Blocks until the oldest piece is ready, even if later ones are, since the bytes
                // must go out in file order.
                m_atual = m_fila.front().get();
                m_fila.pop_front();
                m_posicao = 0;
                if (!m_atual.ok) {
                    zip_error_set(&m_erro, ZIP_ER_INTERNAL, 0);
                    return -1;
                }
                // Combining depends on order: the checksum so far, then the new piece's, with the
                // piece's uncompressed length. Doing it as pieces leave the queue keeps that
                // order.
                m_crc = crc32_combine(m_crc, m_atual.crc, static_cast<z_off_t>(m_atual.tamanho));
                m_lidos += m_atual.tamanho;
                m_comprimido += static_cast<zip_uint64_t>(m_atual.bytes.size());
                // One piece left the queue, so another can start, and the number in flight stays
                // level until the file runs out.
                lanca();
                // The share of the whole archive, each member counting the same whatever its size:
                // half of member 1 (the second) of 4 gives (1 + 0.5) / 4, reported as 37%.
                if (m_progresso && m_tamanho > 0)
                    m_progresso->relata((m_membro + static_cast<double>(m_lidos) / static_cast<double>(m_tamanho))
                                        / m_membros);
            }
            const zip_uint64_t n = std::min<zip_uint64_t>(tamanho - dados,
                                                          static_cast<zip_uint64_t>(m_atual.bytes.size() - m_posicao));
            std::memcpy(destino + dados, m_atual.bytes.constData() + m_posicao, n);
            m_posicao += static_cast<qsizetype>(n);
            dados += n;
        }
        return static_cast<zip_int64_t>(dados);
    }

    // The tasks read the mapping through a bare pointer, and the mapping goes when the QFile is
    // opened again or destroyed. Whoever does either waits here first.
    void espera()
    {
        for (auto &f : m_fila)
            f.wait();
    }

    QFile m_ficheiro;
    const int m_nivel;
    EstadoProgresso *const m_progresso;
    // The member's position among those packed and their number, used for the progress alone.
    const int m_membro, m_membros;
    zip_error_t m_erro;
    qint64 m_tamanho = 0;
    qint64 m_data = 0;
    // The whole file in memory, owned by m_ficheiro and shared by the tasks.
    const uchar *m_mapa = nullptr;
    std::deque<std::future<Saida>> m_fila;
    // Index of the next piece to launch, ahead of the reader by as many pieces as the queue holds.
    qint64 m_proximo = 0;
    qint64 m_emVoo = 2;
    Saida m_atual;
    // How much of m_atual was already copied out; equal to its size when the next piece is due.
    qsizetype m_posicao = 0;
    // Uncompressed bytes of the pieces taken so far, while m_comprimido counts their compressed
    // ones.
    qint64 m_lidos = 0;
    uLong m_crc = 0;
    zip_uint64_t m_comprimido = 0;
    bool m_terminado = false;
};

// A member whose bytes come from a source as they are made (a tool's output), its size unknown
// until its end: read in pieces of a few megabytes, each deflated on a thread of its own primed
// with the 32 KiB before it and ended on a byte boundary (a sync flush), the pieces joined as
// one deflate stream closed by an empty final block. Only the pieces in flight are held.
class DeflateFluxo {
public:
    // There is no file to take a date from, so the member gets the moment of packing.
    DeflateFluxo(ZipArchive::Fonte fonte, int nivel) : m_fonte(std::move(fonte)), m_nivel(nivel)
    {
        zip_error_init(&m_erro);
        m_data = QDateTime::currentSecsSinceEpoch();
    }
    ~DeflateFluxo()
    {
        espera();
        zip_error_fini(&m_erro);
    }
    DeflateFluxo(const DeflateFluxo &) = delete;
    template <typename Fonte>
    friend zip_int64_t respostaComum(Fonte *, void *, zip_uint64_t, zip_source_cmd_t, std::optional<qint64>);
    DeflateFluxo &operator=(const DeflateFluxo &) = delete;

    // Like DeflateParalelo's, for a source that can be read once: opening launches nothing, and
    // the source is first read when libzip asks for data.
    static zip_int64_t chamada(void *ud, void *dados, zip_uint64_t tamanho, zip_source_cmd_t cmd)
    {
        auto *d = static_cast<DeflateFluxo *>(ud);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // One pass only: the source cannot be read again.
            if (d->m_aberto) {
                zip_error_set(&d->m_erro, ZIP_ER_OPNOTSUPP, 0);
                return -1;
            }
            d->m_aberto = true;
            // Two more than the threads: 4 processors give 6 pieces, and the most is 10, about 40
            // MiB of input. Here each piece holds its own copy of the data, so fewer wait ready
            // than with a mapped file.
            d->m_emVoo = std::clamp(QThread::idealThreadCount(), 1, 8) + 2;
            return 0;
        case ZIP_SOURCE_READ:
            return d->le(static_cast<char *>(dados), tamanho);
        case ZIP_SOURCE_CLOSE:
            d->espera();
            return 0;
        default:
            // No size until the end: the archive's entry is then made large enough for any.
            return respostaComum(d, dados, tamanho, cmd,
                                 d->m_terminado ? std::optional<qint64>(d->m_lidos) : std::nullopt);
        }
    }

private:
    using Saida = PedacoDeflate;
    static constexpr qint64 Pedaco = PedacoDeflate::Tamanho;
    static constexpr qint64 Janela = PedacoDeflate::Janela;

    // `dados`: the window before the piece, then the piece.
    static Saida comprime(const QByteArray &dados, qint64 antes, int nivel)
    {
        // One buffer serves as both dictionary and input: the first `antes` bytes prime the
        // compressor, and the checksum and size cover what follows them. No piece is closed as the
        // last, because the end is not known when it starts.
        const auto *base = reinterpret_cast<const uchar *>(dados.constData());
        return PedacoDeflate::comprime(base + antes, dados.size() - antes, base, antes, nivel, false);
    }

    // The next piece from the source, after the window kept from the one before: false at the
    // source's end (nothing more), or on its failure (m_falhou).
    bool lePedaco()
    {
        // Nothing for the first piece, up to 32 KiB for those after it: the second buffer is 32
        // KiB of window and then up to 4 MiB new.
        const qint64 antes = m_janela.size();
        QByteArray dados = m_janela;
        dados.resize(antes + Pedaco);
        qint64 n = 0;
        // A source may give less than it was asked for, as a pipe does; the piece is filled over
        // several calls. Zero means its end and a negative number its failure.
        while (n < Pedaco) {
            const qint64 r = m_fonte(dados.data() + antes + n, Pedaco - n);
            if (r < 0) {
                m_falhou = true;
                return false;
            }
            if (r == 0) {
                m_fimFonte = true;
                break;
            }
            n += r;
        }
        // The source ended exactly where the previous piece did: there is nothing to compress.
        if (n == 0)
            return false;
        dados.resize(antes + n);
        // Must be taken before the buffer moves into the task. It is cut from window and piece
        // together, so a short piece still leaves all the history there is.
        m_janela = dados.right(std::min<qint64>(Janela, dados.size()));
        // The task owns its buffer, so the next read from the source cannot disturb it.
        m_fila.push_back(std::async(std::launch::async, [dados = std::move(dados), antes, nivel = m_nivel] {
            return comprime(dados, antes, nivel);
        }));
        return true;
    }

    zip_int64_t le(char *destino, zip_uint64_t tamanho)
    {
        zip_uint64_t dados = 0;
        while (dados < tamanho) {
            if (m_posicao == m_atual.bytes.size()) {
                // Tops the queue up before taking from it. The source is read here, on the thread
                // that runs zip_close, one piece after another; only the deflating is spread over
                // others.
                while (!m_fimFonte && !m_falhou && static_cast<qint64>(m_fila.size()) < m_emVoo && lePedaco()) {
                }
                // Checked before the pieces already queued are handed out: once the source fails
                // the member cannot be completed, and libzip gives the archive up at this error.
                if (m_falhou) {
                    zip_error_set(&m_erro, ZIP_ER_READ, 0);
                    return -1;
                }
                if (m_fila.empty()) {
                    if (!m_fecho) {
                        // The empty final block that ends the stream.
                        m_fecho = true;
                        // Adds no content, so size and checksum stay as they are and only the
                        // compressed count grows by 2. A source that gave nothing yields these two
                        // bytes alone, with size 0.
                        m_atual = Saida{QByteArray("\x03\x00", 2), 0, 0, true};
                        m_comprimido += 2;
                        m_posicao = 0;
                    } else {
                        // Reached on the read after the closing block was handed out; only then
                        // does the stat command state size, checksum and compressed size.
                        m_terminado = true;
                        break;
                    }
                } else {
                    m_atual = m_fila.front().get();
                    m_fila.pop_front();
                    m_posicao = 0;
                    if (!m_atual.ok) {
                        zip_error_set(&m_erro, ZIP_ER_INTERNAL, 0);
                        return -1;
                    }
                    // As in DeflateParalelo: pieces leave the queue in order, which the combined
                    // checksum depends on.
                    m_crc = crc32_combine(m_crc, m_atual.crc, static_cast<z_off_t>(m_atual.tamanho));
                    m_lidos += m_atual.tamanho;
                    m_comprimido += static_cast<zip_uint64_t>(m_atual.bytes.size());
                }
            }
            const zip_uint64_t n = std::min<zip_uint64_t>(tamanho - dados,
                                                          static_cast<zip_uint64_t>(m_atual.bytes.size() - m_posicao));
            std::memcpy(destino + dados, m_atual.bytes.constData() + m_posicao, n);
            m_posicao += static_cast<qsizetype>(n);
            dados += n;
        }
        return static_cast<zip_int64_t>(dados);
    }

    // The tasks hold their own data; waiting makes closing and destruction leave none of them
    // running.
    void espera()
    {
        for (auto &f : m_fila)
            f.wait();
    }

    ZipArchive::Fonte m_fonte;
    const int m_nivel;
    zip_error_t m_erro;
    qint64 m_data = 0;
    // In the order of a good run: opened, the source ended, the closing block given, everything
    // read. m_falhou replaces the last three when the source fails.
    bool m_aberto = false, m_fimFonte = false, m_falhou = false, m_fecho = false, m_terminado = false;
    qint64 m_emVoo = 2;
    // The tail of what was read so far, at most 32 KiB, that primes the next piece.
    QByteArray m_janela;
    std::deque<std::future<Saida>> m_fila;
    Saida m_atual;
    qsizetype m_posicao = 0;
    qint64 m_lidos = 0;
    uLong m_crc = crc32(0, nullptr, 0);
    zip_uint64_t m_comprimido = 0;
};

// Reads the whole member into `escreve` in blocks; false on a read, size or checksum failure
// or a deflated stream that never reaches its end.
template <typename Escreve>
bool leEntrada(ZipArchive::Membro &m, Escreve escreve)
{
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 r = m.le(bloco.data(), bloco.size());
        if (r < 0)
            return false;
        if (r == 0)
            return true; // the checksum was verified at the end
        // The receiver may stop the reading, on a full disk or too many bytes; the member then
        // holds no error of its own, which is how callers tell the two apart.
        if (!escreve(bloco.constData(), r))
            return false;
    }
}

} // namespace

// Cuts at the last separator of either kind, since archives made on Windows may carry backslashes:
// "a/b\c.txt" gives "c.txt". A name ending in a separator gives an empty one, which nomeSimples
// refuses.
QString ZipArchive::nomeBase(const QString &caminho)
{
    const qsizetype corte = qMax(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\'));
    return corte < 0 ? caminho : caminho.mid(corte + 1);
}

// A name without separators that is neither "." nor "..", so that joined to a folder it names an
// entry directly in it. A zero character is refused because system calls would end the name there.
bool ZipArchive::nomeSimples(const QString &nome)
{
    return !nome.isEmpty() && nome != u"." && nome != u".." && !nome.contains(u'/') && !nome.contains(u'\\')
           && !nome.contains(QChar(0));
}

namespace {

// Why writing the archive failed, with the system's errno when the failure was one.
void falhaFecho(ZipArchive::Resultado &r, const QString &arquivo, zip_error_t *erro)
{
    r.erro = QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(arquivo, textoErro(erro));
    // libzip's errors are of several kinds, and only this one carries an errno; for the others
    // erroSistema is left alone.
    if (zip_error_system_type(erro) == ZIP_ET_SYS)
        r.erroSistema = zip_error_code_system(erro);
}

// `ficheiros` added to `za` under their bare names, as members `primeiro`.. of `total`; false
// with `r.erro` set when one cannot be.
bool adicionaFicheiros(zip_t *za, const QStringList &ficheiros, int nivel, EstadoProgresso &estado, int primeiro,
                       int total, ZipArchive::Resultado &r)
{
    for (qsizetype membro = 0; membro < ficheiros.size(); ++membro) {
        // The members go under their bare names with ZIP_FL_OVERWRITE, so of "a/x.txt" and
        // "b/x.txt" the later one takes the earlier one's place.
        const QString &f = ficheiros[membro];
        const QString nome = ZipArchive::nomeBase(f);
        const QFileInfo info(f);
        if (!info.isFile()) {
            r.erro = QStringLiteral("O ficheiro %1 não existe.").arg(f);
            return false; // the discarded archive was never written
        }
        // Level 0 stores the file as it is, and a small one would be a single piece anyway: both
        // go through libzip's own file source.
        const bool paralelo = nivel > 0 && info.size() >= DeflateParalelo::Minimo;
        zip_source_t *fonte = nullptr;
        if (paralelo) {
            auto *d = new DeflateParalelo(f, nivel, &estado, primeiro + static_cast<int>(membro), total);
            // Until this succeeds the object is still ours to delete; afterwards it belongs to the
            // source, and zip_source_free deletes it through ZIP_SOURCE_FREE.
            fonte = zip_source_function(za, &DeflateParalelo::chamada, d);
            if (!fonte)
                delete d;
        } else {
            // From offset 0 to the end of the file, which libzip reads when the archive is closed.
            fonte = zip_source_file(za, QFile::encodeName(f).constData(), 0, -1);
        }
        if (!fonte) {
            r.erro = QStringLiteral("%1: %2").arg(f, textoErro(zip_get_error(za)));
            return false;
        }
        // On success the archive takes the source over and it must not be freed here; on failure
        // it is still ours.
        const zip_int64_t i = zip_file_add(za, nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (i < 0) {
            zip_source_free(fonte);
            r.erro = QStringLiteral("%1: %2").arg(f, textoErro(zip_get_error(za)));
            return false;
        }
        // libzip reads level 0 as its default, so "stored" is said by the method.
        const zip_int32_t metodo = nivel == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(za, static_cast<zip_uint64_t>(i), metodo, static_cast<zip_uint32_t>(nivel)) < 0) {
            r.erro = textoErro(zip_get_error(za));
            return false;
        }
    }
    return true;
}

// Opens a new archive, ignoring the content of one already there. The file on disk is written at
// zip_close. A null result means r.erro was filled.
Arquivo criaArquivo(const QString &arquivo, ZipArchive::Resultado &r)
{
    int codigo = 0;
    Arquivo za(zip_open(QFile::encodeName(arquivo).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo));
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, codigo);
        falhaFecho(r, arquivo, &e);
        zip_error_fini(&e);
    }
    return za;
}

} // namespace

ZipArchive::Resultado ZipArchive::pack(const QString &arquivo, const QStringList &ficheiros, int nivel,
                                       const Progresso &progresso)
{
    Resultado r;
    nivel = qBound(0, nivel, 9);
    Arquivo za = criaArquivo(arquivo, r);
    if (!za)
        return r;
    // Must live until zip_close returns: the parallel sources and the callback hold its address.
    EstadoProgresso estado{&progresso, nomeBase(arquivo)};
    if (!adicionaFicheiros(za.get(), ficheiros, nivel, estado, 0, static_cast<int>(ficheiros.size()), r))
        return r;
    // Asks for a call at steps of 1%. The parallel sources report through the same state, which
    // drops whatever does not go forward.
    zip_register_progress_callback_with_state(za.get(), 0.01, aoProgredir, nullptr, &estado);
    // All the work happens here: libzip opens, reads and closes each source. If it fails the
    // handle stays valid and is discarded on return.
    if (zip_close(za.get()) < 0) {
        falhaFecho(r, arquivo, zip_get_error(za.get()));
        QFile::remove(arquivo);
        return r;
    }
    za.release(); // zip_close freed it
    r.ok = true;
    return r;
}

ZipArchive::Resultado ZipArchive::packFluxo(const QString &arquivo, const QString &nomeFluxo, const Fonte &fonte,
                                            const QStringList &ficheiros, int nivel)
{
    Resultado r;
    // At least 1, for the files too: the stream is deflated whatever the level, and 0 would make
    // adicionaFicheiros store them.
    nivel = qBound(1, nivel, 9);
    Arquivo za = criaArquivo(arquivo, r);
    if (!za)
        return r;
    // Holds its own copy of `fonte`, which is first called inside zip_close, on this thread.
    auto *d = new DeflateFluxo(fonte, nivel);
    zip_source_t *s = zip_source_function(za.get(), &DeflateFluxo::chamada, d);
    if (!s) {
        delete d;
        r.erro = QStringLiteral("%1: %2").arg(nomeFluxo, textoErro(zip_get_error(za.get())));
        return r;
    }
    const zip_int64_t i = zip_file_add(za.get(), nomeFluxo.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (i < 0) {
        zip_source_free(s);
        r.erro = QStringLiteral("%1: %2").arg(nomeFluxo, textoErro(zip_get_error(za.get())));
        return r;
    }
    // An empty function: relata() finds nothing to call. It is a named variable because `estado`
    // keeps its address.
    const Progresso nenhum;
    EstadoProgresso estado{&nenhum, nomeBase(arquivo)};
    // The stream is member 0, so the files count from 1 and the total is one more than theirs.
    if (!adicionaFicheiros(za.get(), ficheiros, nivel, estado, 1, static_cast<int>(ficheiros.size()) + 1, r))
        return r;
    if (zip_close(za.get()) < 0) {
        falhaFecho(r, arquivo, zip_get_error(za.get()));
        QFile::remove(arquivo);
        return r;
    }
    za.release();
    r.ok = true;
    return r;
}

namespace {

// Binary megabytes with one decimal: 1572864 bytes give "1.5".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1); }

// How many entries the archive's end record says it holds, read before libzip reads them all
// (its directory costs time and memory in proportion); nothing when the end cannot be read,
// which libzip then reports.
std::optional<quint64> entradasDeclaradas(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 22)
        return std::nullopt;
    // The end record (22 bytes) and a comment of up to 65535 bytes after it.
    const qint64 inicio = qMax<qint64>(0, f.size() - (22 + 65535));
    if (!f.seek(inicio))
        return std::nullopt;
    // At most 65557 bytes, or the whole file when it is smaller.
    const QByteArray cauda = f.readAll();
    // The last signature is the one taken, as the record stands at the end; one found with fewer
    // than 22 bytes after its start cannot be a whole record.
    const qsizetype fim = cauda.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (fim < 0 || fim + 22 > cauda.size())
        return std::nullopt;
    // The total number of entries stands 10 bytes into the record, little-endian. 0xFFFF means
    // that the 16-bit field was too small and the count is in the Zip64 record.
    const quint16 entradas = qFromLittleEndian<quint16>(cauda.constData() + fim + 10);
    if (entradas != 0xFFFF)
        return entradas;
    // Zip64: the locator just before the end record says where the larger record is.
    if (fim < 20 || cauda.mid(fim - 20, 4) != QByteArrayView("PK\x06\x07", 4))
        return std::nullopt;
    // The locator is 20 bytes long, with the Zip64 record's position 8 bytes in.
    const auto registo = qFromLittleEndian<quint64>(cauda.constData() + fim - 20 + 8);
    QByteArray r;
    // The position comes from the archive and may be anything, so it is checked against the signed
    // range before the seek. 40 bytes reach just past the count, which is the 8 bytes at offset
    // 32.
    if (registo > quint64(std::numeric_limits<qint64>::max()) || !f.seek(qint64(registo)) || (r = f.read(40)).size() < 40
        || !r.startsWith(QByteArrayView("PK\x06\x06", 4)))
        return std::nullopt;
    return qFromLittleEndian<quint64>(r.constData() + 32);
}

} // namespace

ZipArchive::Resultado ZipArchive::extract(const QString &arquivo, const QString &especificacao, const QString &pasta,
                                          const Progresso &progresso)
{
    return extract(arquivo, especificacao, pasta, progresso, LimitesExtraccao{});
}

ZipArchive::Resultado ZipArchive::extract(const QString &arquivo, const QString &especificacao, const QString &pasta,
                                          const Progresso &progresso, const LimitesExtraccao &limites)
{
    Resultado r;
    const QString nomeArquivo = QFileInfo(arquivo).fileName();
    // A non-empty text is the reason for refusing the file, and the archive is not opened.
    if (r.erro = FicheiroNormal::recusa(arquivo); !r.erro.isEmpty())
        return r;
    const auto muitas = [&](quint64 n) {
        r.erro = QStringLiteral("O arquivo %1 contém %2 ficheiros, mais do que os %3 que uma cópia pode ter.")
                     .arg(nomeArquivo)
                     .arg(n)
                     .arg(limites.entradas);
        return r;
    };
    // Before zip_open, which reads the whole directory. When the count could not be read this
    // passes, and the number libzip finds is held to the same limit below.
    if (const auto declaradas = entradasDeclaradas(arquivo); declaradas && *declaradas > quint64(limites.entradas))
        return muitas(*declaradas);
    int codigo = 0;
    Arquivo za(zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &codigo));
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, codigo);
        r.erro = QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivo, textoErro(&e));
        zip_error_fini(&e);
        return r;
    }
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    if (n > limites.entradas)
        return muitas(quint64(n));
    // What is to be written, and what the archive says it is, before a byte is written.
    struct AExtrair {
        // Position in the archive, by which the member is opened later; the name alone may have
        // been cut from a longer path.
        zip_uint64_t indice;
        QString nome;
        qint64 tamanho;
    };
    QList<AExtrair> lista;
    qint64 declarado = 0;
    // This pass only decides. Names, repetitions and sizes are settled for the whole archive
    // before the next loop touches the folder, so a refusal here leaves its files as they were.
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto indice = static_cast<zip_uint64_t>(i);
        const char *bruto = zip_get_name(za.get(), indice, ZIP_FL_ENC_RAW);
        if (!bruto) {
            r.erro = textoErro(zip_get_error(za.get()));
            return r;
        }
        const QString completo = nomeDaEntrada(bruto);
        if (completo.endsWith(u'/') || completo.endsWith(u'\\'))
            continue; // a directory entry
        // Folders inside the archive are dropped: "dados/x.txt" is extracted as "x.txt".
        const QString nome = nomeBase(completo);
        // Comes before the filter, so a bad name refuses the archive even when that entry was not
        // asked for.
        if (!nomeSimples(nome)) {
            r.erro = QStringLiteral("O arquivo contém um nome inválido: \"%1\"").arg(completo);
            return r;
        }
        // Both conditions must hold: the pattern, and the list of members when there is one; an
        // empty list admits all names.
        if (!corresponde(nome, especificacao)
            || (!limites.membros.isEmpty() && !limites.membros.contains(nome, Qt::CaseInsensitive)))
            continue;
        // Compared without case and after the folders are dropped, so "a/X.txt" and "b/x.txt"
        // clash: the second would replace the first on disk. Entries left out by the filter do not
        // count.
        for (const AExtrair &a : std::as_const(lista))
            if (a.nome.compare(nome, Qt::CaseInsensitive) == 0) {
                r.erro = QStringLiteral("O arquivo %1 contém o ficheiro %2 mais de uma vez.").arg(nomeArquivo, nome);
                return r;
            }
        zip_stat_t st;
        if (zip_stat_index(za.get(), indice, 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)
            || st.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max() / 4)) {
            r.erro = QStringLiteral("%1: %2").arg(nome, textoErro(zip_get_error(za.get())));
            return r;
        }
        const auto tamanho = static_cast<qint64>(st.size);
        // A negative limit means none for single members; the total is still checked after the
        // loop.
        if (limites.porMembro >= 0 && tamanho > limites.porMembro) {
            r.erro = QStringLiteral("O ficheiro %1 do arquivo %2 declara %3 MB, mais do que os %4 MB que pode ter.")
                         .arg(nome, nomeArquivo, megabytes(tamanho), megabytes(limites.porMembro));
            return r;
        }
        declarado += tamanho;
        lista.append({indice, nome, tamanho});
    }
    // A negative total asks for what the disk has free, less the reserve. With less free than the
    // reserve it is 0, and whatever declares a byte is refused.
    const qint64 total = limites.total >= 0
                             ? limites.total
                             : qMax<qint64>(0, QStorageInfo(pasta).bytesAvailable() - ReservaDisco);
    if (declarado > total) {
        r.erro = QStringLiteral("O arquivo %1 declara %2 MB de ficheiros a extrair, mais do que os %3 MB que há para eles "
                                "em %4.")
                     .arg(nomeArquivo, megabytes(declarado), megabytes(total), QDir::toNativeSeparators(pasta));
        // Bounded by the disk: the folder has no room for them.
        if (limites.total < 0)
            r.erroSistema = ENOSPC;
        return r;
    }
    const QDir destino(pasta);
    // Undoes what this call wrote, the file in progress included, and empties the list so that the
    // result names no file that is gone. Files replaced on the way are not brought back.
    const auto falha = [&r](const QString &erro, int erroSistema = 0) {
        for (const QString &f : std::as_const(r.ficheiros))
            QFile::remove(f);
        r.ficheiros.clear();
        r.erro = erro;
        r.erroSistema = erroSistema;
        return r;
    };
    for (const AExtrair &a : std::as_const(lista)) {
        const QString caminho = destino.filePath(a.nome);
        if (progresso)
            progresso(QStringLiteral("Extraindo ") + caminho, 0);
        const std::unique_ptr<Membro> m = Membro::abreIndice(za.get(), a.indice, a.nome);
        if (!m)
            return falha(QStringLiteral("%1: %2").arg(a.nome, textoErro(zip_get_error(za.get()))));
        // A link or file of that name is replaced, never written through.
        QFile::remove(caminho);
        QFile saida(caminho);
        // Cleared so that what is read after a failure comes from this open and not from an
        // earlier call.
        errno = 0;
        // NewOnly makes the open fail if the name exists again after the removal, instead of
        // writing into whatever is there.
        if (!saida.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return falha(QStringLiteral("%1: %2").arg(caminho, saida.errorString()), errno);
        // Listed before its first byte is written, so falha() also removes a half-written file.
        r.ficheiros << caminho;
        qint64 escritos = 0;
        bool maior = false;
        int erroEscrita = 0;
        const bool lido = leEntrada(*m, [&](const char *d, qint64 t) {
            escritos += t;
            // Members that libzip decompresses are not counted in Membro::le, so the declared
            // size, on which the space was judged, is enforced here too.
            if (escritos > a.tamanho) {
                maior = true; // more than declared: never written
                return false;
            }
            errno = 0;
            if (saida.write(d, t) == t)
                return true;
            erroEscrita = errno;
            return false;
        });
        // The reading may have stopped for three reasons: too many bytes, a failed write, or a
        // damaged member. The first is told by `maior`, since it leaves no error in either object.
        if (!lido || !saida.flush()) {
            if (lido)
                erroEscrita = errno;
            saida.close();
            if (maior)
                return falha(QStringLiteral("O ficheiro %1 do arquivo %2 é maior do que o arquivo declara.")
                                 .arg(a.nome, nomeArquivo));
            // An empty member error means that the reading went well and the output file is at
            // fault, so its text is used.
            return falha(lido || m->erro().isEmpty() ? QStringLiteral("%1: %2").arg(a.nome, saida.errorString())
                                                     : m->erro(),
                         erroEscrita);
        }
        saida.close();
        if (progresso)
            progresso(a.nome, 100);
    }
    r.ok = true;
    return r;
}

// Builds the archive in a growing memory source and reads it back once closed. Failures are
// thrown, and the two handles free what was built so far.
QByteArray ZipArchive::emMemoria(const QString &nome, const QByteArray &conteudo)
{
    zip_error_t erro;
    zip_error_init(&erro);
    std::unique_ptr<zip_source_t, LibertaFonte> memoria(zip_source_buffer_create(nullptr, 0, 0, &erro));
    if (!memoria)
        throw erroZip("memória", &erro);
    Arquivo arquivo(zip_open_from_source(memoria.get(), ZIP_TRUNCATE, &erro));
    if (!arquivo)
        throw erroZip("abrir", &erro);
    // The archive now owns one reference; keep ours to read the result after closing.
    zip_source_keep(memoria.get());

    // The last argument, 0, leaves the buffer with the caller: libzip reads `conteudo` at
    // zip_close, so it must stay unchanged until then.
    zip_source_t *dados = zip_source_buffer(arquivo.get(), conteudo.constData(),
                                            static_cast<zip_uint64_t>(conteudo.size()), 0);
    if (!dados)
        throw erroZip("entrada", zip_get_error(arquivo.get()));
    if (zip_file_add(arquivo.get(), nome.toUtf8().constData(), dados, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(dados);
        throw erroZip("entrada", zip_get_error(arquivo.get()));
    }
    // Here the entry is compressed and the archive written into `memoria`, which our own reference
    // keeps alive after the archive is freed.
    if (zip_close(arquivo.get()) < 0)
        throw erroZip("fechar", zip_get_error(arquivo.get()));
    arquivo.release(); // closed: zip_close freed it

    zip_source_t *s = memoria.get();
    if (zip_source_open(s) < 0)
        throw erroZip("ler", zip_source_error(s));
    QByteArray zip;
    // The size is found by going to the end, and the reading starts again from the beginning.
    if (zip_source_seek(s, 0, SEEK_END) == 0) {
        const zip_int64_t tamanho = zip_source_tell(s);
        zip_source_seek(s, 0, SEEK_SET);
        if (tamanho > 0) {
            zip.resize(static_cast<qsizetype>(tamanho));
            // A short read empties the result, which the check below turns into an exception, so a
            // cut archive is not returned.
            if (zip_source_read(s, zip.data(), static_cast<zip_uint64_t>(tamanho)) != tamanho)
                zip.clear();
        }
    }
    zip_source_close(s);
    if (zip.isEmpty())
        throw erroZip("ler", zip_source_error(s));
    return zip;
}

// All the members or nothing: one bad entry gives nullopt for the whole archive. `recusa`, when
// given, is filled only for a member over the limit or for lack of memory; a malformed archive
// leaves it untouched.
std::optional<QList<ZipArchive::Entrada>> ZipArchive::deMemoria(const QByteArray &zip, Recusa *recusa, qint64 maximo)
{
    if (zip.isEmpty())
        return std::nullopt;
    QString membro;
    const auto recusado = [&](const QString &motivo) -> std::optional<QList<Entrada>> {
        if (recusa)
            *recusa = Recusa{membro, motivo};
        return std::nullopt;
    };
    const QString excede = QStringLiteral("ocupa mais de %1 MB").arg(maximo >> 20);
    try {
        zip_error_t erro;
        zip_error_init(&erro);
        zip_source_t *fonte = zip_source_buffer_create(zip.constData(), static_cast<zip_uint64_t>(zip.size()), 0, &erro);
        if (!fonte)
            return std::nullopt;
        // On success the archive owns the source and frees it when discarded; on failure it is
        // freed by hand. The source reads `zip` in place.
        Arquivo arquivo(zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro));
        if (!arquivo) {
            zip_source_free(fonte);
            return std::nullopt;
        }

        QList<Entrada> entradas;
        qint64 total = 0;
        const zip_int64_t n = zip_get_num_entries(arquivo.get(), 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char *bruto = zip_get_name(arquivo.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            zip_stat_t st;
            if (!bruto || zip_stat_index(arquivo.get(), static_cast<zip_uint64_t>(i), 0, &st) < 0
                || !(st.valid & ZIP_STAT_SIZE))
                return std::nullopt;
            Entrada e{nomeDaEntrada(bruto), QByteArray()};
            // Here the full name is judged, not its last part: "a/b.txt" is refused, and so is a
            // folder entry, where extract() would cut the one and skip the other.
            if (!nomeSimples(e.nome))
                return std::nullopt;
            // Kept for the refusals below, so that they name the member being read when the limit
            // or the memory ran out.
            membro = e.nome;
            // `maximo` bounds the members together: with 10 MiB allowed and 6 MiB read, one that
            // states more than 4 MiB is refused before it is opened.
            if (st.size > static_cast<zip_uint64_t>(maximo - total))
                return recusado(excede);
            const auto declarado = static_cast<qsizetype>(st.size);
            const std::unique_ptr<Membro> m = Membro::abreIndice(arquivo.get(), static_cast<quint64>(i), e.nome);
            if (!m)
                return std::nullopt;
            // Grown as the bytes come: the stated size only bounds them.
            const bool lido = leEntrada(*m, [&](const char *d, qint64 t) {
                if (e.conteudo.size() + t > declarado)
                    return false;
                e.conteudo.append(d, static_cast<qsizetype>(t));
                return true;
            });
            // Fewer bytes than stated is also a failure, so an entry in the result has exactly its
            // declared size.
            if (!lido || e.conteudo.size() != declarado)
                return std::nullopt;
            total += declarado;
            entradas << std::move(e);
        }
        return entradas;
    } catch (const std::bad_alloc &) {
        return recusado(QStringLiteral("não há memória para o ler"));
    }
}

namespace {

// A member's read failure as the user reads it.
QString textoDano(zip_error_t *erro)
{
    switch (zip_error_code_zip(erro)) {
    case ZIP_ER_CRC:
        return QStringLiteral("a soma de controlo não confere com o conteúdo");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_INCONS:
        return QStringLiteral("os dados comprimidos estão danificados");
    case ZIP_ER_EOF:
        return QStringLiteral("o arquivo termina antes do fim do membro");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("não foi possível ler o arquivo");
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
        return QStringLiteral("o membro está gravado de uma forma que este programa não lê");
    default:
        return textoErro(erro);
    }
}

} // namespace

// Leaves m_arquivo set only after the whole directory was accepted; an early return keeps the
// reason in m_erro, and the local handle discards the archive.
ZipArchive::Leitura::Leitura(const QString &arquivo)
{
    if (m_erro = FicheiroNormal::recusa(arquivo); !m_erro.isEmpty())
        return;
    int codigo = 0;
    Arquivo za(zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &codigo));
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, codigo);
        m_erro = QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivo, textoErro(&e));
        zip_error_fini(&e);
        return;
    }
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char *bruto = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!bruto) {
            m_erro = textoErro(zip_get_error(za.get()));
            return;
        }
        const QString completo = nomeDaEntrada(bruto);
        if (completo.endsWith(u'/') || completo.endsWith(u'\\'))
            continue;
        const QString nome = nomeBase(completo);
        if (!nomeSimples(nome)) {
            m_erro = QStringLiteral("O arquivo contém um nome inválido: \"%1\"").arg(completo);
            return;
        }
        // Two lists in step: m_nomes[k] belongs to archive entry m_indices[k]. The numbers differ
        // once a folder entry is skipped: with "d/" and "d/a.txt", position 0 holds entry 1.
        m_nomes << nome;
        m_indices << static_cast<quint64>(i);
    }
    m_arquivo = za.release();
}

ZipArchive::Leitura::~Leitura()
{
    if (m_arquivo)
        zip_discard(m_arquivo);
}

QStringList ZipArchive::Leitura::nomes() const { return m_nomes; }

// Gives the entry's number in the archive, not its position in the list, or -1. Case is ignored,
// and the first of two equal names wins.
qint64 ZipArchive::Leitura::indice(const QString &nome) const
{
    for (qsizetype i = 0; i < m_nomes.size(); ++i)
        if (m_nomes[i].compare(nome, Qt::CaseInsensitive) == 0)
            return static_cast<qint64>(m_indices[i]);
    return -1;
}

// How a member's bytes are read: deflated data inflated here (several times faster than
// through libzip, the checksum folded into the inflating), anything else through libzip.
struct ZipArchive::Membro::Fluxo {
    explicit Fluxo(zip_file_t *f) : ficheiro(f) {}
    ~Fluxo() { zip_fclose(ficheiro); }
    Fluxo(const Fluxo &) = delete;
    Fluxo &operator=(const Fluxo &) = delete;

    // Closed by the destructor, so each stream gives its libzip file back however the reading
    // ended.
    zip_file_t *ficheiro;                       // the data as stored when `inflacao` is set
    std::unique_ptr<inflate_state> inflacao;
    QByteArray entrada;
    // The stored data was read to its end. What is still in `entrada` may have to be inflated, so
    // this alone does not mean that the member is finished.
    bool entradaAcabou = false;
    quint32 crc = 0;                            // as the archive states it
    // Bytes inflated so far, compared with the stated size during the reading and at its end.
    qint64 produzidos = 0;
};

std::unique_ptr<ZipArchive::Membro> ZipArchive::Leitura::abre(const QString &nome) const
{
    // An archive that failed to open has no members: the result is null, as for an unknown name.
    const qint64 i = m_arquivo ? indice(nome) : -1;
    if (i < 0)
        return nullptr;
    const auto indiceZip = static_cast<zip_uint64_t>(i);
    // Finds the entry again to pass on the archive's own spelling, since the name asked for may
    // differ in case.
    return Membro::abreIndice(m_arquivo, indiceZip, m_nomes[m_indices.indexOf(indiceZip)]);
}

std::unique_ptr<ZipArchive::Membro> ZipArchive::Membro::abreIndice(zip *arquivo, quint64 indice, const QString &nome)
{
    const auto indiceZip = static_cast<zip_uint64_t>(indice);
    zip_stat_t st;
    // A member whose size is not stated cannot be opened, as the readers check against it.
    if (zip_stat_index(arquivo, indiceZip, 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)
        || st.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max()))
        return nullptr;
    // Inflating here means that libzip hands over raw data and checks nothing, so the checksum
    // must be known and the data not encrypted. If one of these is missing libzip does the whole
    // job.
    const bool inflaAqui = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE
                           && (st.valid & ZIP_STAT_CRC) && (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
                           && st.encryption_method == ZIP_EM_NONE;
    zip_file_t *f = zip_fopen_index(arquivo, indiceZip, inflaAqui ? ZIP_FL_COMPRESSED : 0);
    if (!f)
        return nullptr;
    auto fluxo = std::make_unique<Fluxo>(f);
    if (inflaAqui) {
        fluxo->inflacao = std::make_unique<inflate_state>();
        isal_inflate_init(fluxo->inflacao.get());
        fluxo->inflacao->crc_flag = ISAL_GZIP_NO_HDR; // the zip checksum, kept as it inflates
        // 256 KiB of compressed data read at a time.
        fluxo->entrada.resize(256 << 10);
        fluxo->crc = st.crc;
    }
    return std::unique_ptr<Membro>(new Membro(std::move(fluxo), nome, static_cast<qint64>(st.size)));
}

std::optional<QByteArray> ZipArchive::Leitura::conteudo(const QString &nome, qint64 maximo) const
{
    const std::unique_ptr<Membro> m = abre(nome);
    if (!m || m->tamanho() > maximo)
        return std::nullopt;
    try {
        // Grown as the bytes come: the stated size only bounds them.
        QByteArray b;
        // One byte more than the member, up to 1 MiB: a 10-byte member gets 11. The extra byte
        // matters for an empty one, because le() with no room returns 0 without having checked
        // anything.
        QByteArray bloco(static_cast<qsizetype>(std::min<qint64>(m->tamanho(), (1 << 20) - 1)) + 1, Qt::Uninitialized);
        for (;;) {
            const qint64 r = m->le(bloco.data(), bloco.size());
            if (r < 0)
                return std::nullopt;
            if (r == 0)
                break;
            if (b.size() + r > m->tamanho())
                return std::nullopt; // more than the archive states
            b.append(bloco.constData(), static_cast<qsizetype>(r));
        }
        // The end may also come early on the path where libzip inflates, so the total is compared
        // once more.
        if (b.size() != m->tamanho())
            return std::nullopt;
        return b;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

ZipArchive::Membro::Membro(std::unique_ptr<Fluxo> fluxo, const QString &nome, qint64 tamanho)
    : m_fluxo(std::move(fluxo)), m_nome(nome), m_tamanho(tamanho)
{
}

ZipArchive::Membro::~Membro() = default;

// Keeps the reason under the member's name and returns -1, so that le() can fail in one step. From
// then on le() answers -1 without reading.
qint64 ZipArchive::Membro::falha(int codigo)
{
    zip_error_t e;
    zip_error_init_with_code(&e, codigo);
    m_erro = QStringLiteral("%1: %2").arg(m_nome, textoDano(&e));
    zip_error_fini(&e);
    return -1;
}

// Gives up to `n` bytes, 0 at the end and -1 on failure. Fewer than asked is normal and does not
// mean the end. Size and checksum are judged on the call that returns 0, so a caller that stops
// earlier has unchecked data.
qint64 ZipArchive::Membro::le(char *destino, qint64 n)
{
    if (!m_erro.isEmpty())
        return -1;
    if (n <= 0)
        return 0;
    Fluxo &f = *m_fluxo;
    if (!f.inflacao) {
        const zip_int64_t r = zip_fread(f.ficheiro, destino, static_cast<zip_uint64_t>(n));
        if (r < 0)
            return falha(zip_error_code_zip(zip_file_get_error(f.ficheiro)));
        return static_cast<qint64>(r);
    }
    inflate_state &s = *f.inflacao;
    for (;;) {
        // The end of the deflate stream, not of the stored data, is what finishes a member. Later
        // calls come here again and give 0 again.
        if (s.block_state == ISAL_BLOCK_FINISH) {
            if (f.produzidos != m_tamanho)
                return falha(ZIP_ER_INCONS);
            if (s.crc != f.crc)
                return falha(ZIP_ER_CRC);
            return 0;
        }
        // More is read only once the inflater used up the previous block, because the same buffer
        // is filled again.
        if (s.avail_in == 0 && !f.entradaAcabou) {
            const zip_int64_t r = zip_fread(f.ficheiro, f.entrada.data(), static_cast<zip_uint64_t>(f.entrada.size()));
            if (r < 0)
                return falha(zip_error_code_zip(zip_file_get_error(f.ficheiro)));
            f.entradaAcabou = r == 0;
            s.next_in = reinterpret_cast<uint8_t *>(f.entrada.data());
            s.avail_in = static_cast<uint32_t>(r);
        }
        // ISA-L counts in 32 bits; a larger request is served in part, and the caller asks again.
        const auto pedidos = static_cast<uint32_t>(std::min<qint64>(n, std::numeric_limits<uint32_t>::max()));
        s.next_out = reinterpret_cast<uint8_t *>(destino);
        s.avail_out = pedidos;
        if (isal_inflate(&s) < 0)
            return falha(ZIP_ER_COMPRESSED_DATA);
        const qint64 obtidos = pedidos - s.avail_out;
        f.produzidos += obtidos;
        // Stops as soon as the output passes the stated size, without inflating the rest of a
        // stream that expands beyond it.
        if (f.produzidos > m_tamanho)
            return falha(ZIP_ER_INCONS);
        // Output goes out before the test for missing data, so what the last input gave still
        // reaches the caller and a cut stream is reported on the next call.
        if (obtidos > 0)
            return obtidos;
        // No output, no input left and the stream not closed: the data was cut short. Otherwise
        // the input gave no bytes yet, or the stream just ended, and another turn settles it.
        if (s.block_state != ISAL_BLOCK_FINISH && f.entradaAcabou && s.avail_in == 0)
            return falha(ZIP_ER_EOF);
    }
}
