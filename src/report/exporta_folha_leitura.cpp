#include "report/exporta_folha_leitura.h"

#include "util/regionais.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <string_view>
#include <system_error>
#include <utility>
#include <thread>
#include <vector>

// The log is read by a scanner of its own: it is plain elements with text (no attributes, no
// mixed content), and a listing of a hundred thousand lines makes a log of hundreds of
// megabytes that a general XML reader takes many seconds over.

namespace {

using Vista = std::string_view;

struct Leitor {
    Vista t;
    size_t p = 0;
    bool erro = false;

    void espacos()
    {
        while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '\r' || t[p] == '\n'))
            ++p;
    }
    // Skips the declaration, comments and processing instructions before an element.
    void preambulo()
    {
        for (;;) {
            espacos();
            if (p + 1 < t.size() && t[p] == '<' && t[p + 1] != '?' && t[p + 1] != '!')
                return;
            if (t.substr(p, 2) == "<?") {
                const size_t f = t.find("?>", p);
                p = f == Vista::npos ? t.size() : f + 2;
            } else if (t.substr(p, 4) == "<!--") {
                const size_t f = t.find("-->", p);
                p = f == Vista::npos ? t.size() : f + 3;
            } else {
                return;
            }
        }
    }
    // An opening tag: its name, and whether it closes itself ("<x/>"). Nothing at a closing tag.
    bool abre(Vista &nome, bool &vazio)
    {
        // The usual "<name>" without the general route's searches.
        if (p + 1 < t.size() && t[p] == '<' && t[p + 1] != '/' && t[p + 1] != '?' && t[p + 1] != '!') {
            size_t q = p + 1;
            while (q < t.size() && !fimDeNome(t[q]))
                ++q;
            if (q < t.size() && t[q] == '>') {
                nome = t.substr(p + 1, q - p - 1);
                vazio = false;
                p = q + 1;
                return true;
            }
        }
        preambulo();
        if (p >= t.size() || t[p] != '<' || t.substr(p, 2) == "</")
            return false;
        const size_t f = t.find('>', p);
        if (f == Vista::npos) {
            erro = true;
            return false;
        }
        Vista dentro = t.substr(p + 1, f - p - 1);
        vazio = !dentro.empty() && dentro.back() == '/';
        if (vazio)
            dentro.remove_suffix(1);
        const size_t fimNome = dentro.find_first_of(" \t\r\n");
        nome = dentro.substr(0, fimNome);
        p = f + 1;
        return true;
    }
    bool fecha(Vista nome)
    {
        preambulo();
        if (t.substr(p, 2) != "</" || t.substr(p + 2, nome.size()) != nome) {
            erro = true;
            return false;
        }
        const size_t f = t.find('>', p);
        if (f == Vista::npos) {
            erro = true;
            return false;
        }
        p = f + 1;
        return true;
    }
    static bool fimDeNome(char c) { return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // The raw text up to the closing tag of `nome`.
    Vista texto(Vista nome)
    {
        // Values are short: a plain loop beats a library search call.
        size_t f = p;
        while (f < t.size() && t[f] != '<')
            ++f;
        if (f == t.size()) {
            erro = true;
            return {};
        }
        Vista r = t.substr(p, f - p);
        // The usual "</name>" straight after the text.
        if (f + 2 + nome.size() < t.size() && t[f + 1] == '/' && t[f + 2 + nome.size()] == '>'
            && t.compare(f + 2, nome.size(), nome) == 0) {
            p = f + 3 + nome.size();
            return r;
        }
        p = f;
        if (t.substr(p, 9) == "<![CDATA[") {
            const size_t fc = t.find("]]>", p);
            if (fc == Vista::npos) {
                erro = true;
                return {};
            }
            r = t.substr(p + 9, fc - p - 9);
            p = fc + 3;
        }
        fecha(nome);
        return r;
    }
    // Skips an element whose opening tag was read.
    void saltaElemento(Vista nome, bool vazio)
    {
        if (vazio)
            return;
        int nivel = 1;
        while (nivel > 0 && !erro) {
            const size_t f = t.find('<', p);
            if (f == Vista::npos) {
                erro = true;
                return;
            }
            p = f;
            if (t.substr(p, 2) == "</") {
                --nivel;
                const size_t g = t.find('>', p);
                p = g == Vista::npos ? t.size() : g + 1;
                if (nivel == 0 && t.substr(f + 2, nome.size()) != nome)
                    erro = true;
            } else {
                Vista n;
                bool v = false;
                if (!abre(n, v)) {
                    erro = true;
                    return;
                }
                if (!v)
                    ++nivel;
            }
        }
    }
};

// Appends the text of `v`, entities decoded, to `destino` as valid UTF-8 (what a QString of
// it would give back), followed by a NUL. Returns its length.
qint32 acrescentaTexto(Vista v, std::vector<char, AlocadorGrande<char>> &destino)
{
    const size_t inicio = destino.size();
    const auto acrescenta = [&destino](Vista b) { destino.insert(destino.end(), b.begin(), b.end()); };
    if (v.find('&') == Vista::npos) {
        acrescenta(v);
    } else {
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] != '&') {
                destino.push_back(v[i]);
                continue;
            }
            const size_t f = v.find(';', i);
            if (f == Vista::npos) {
                destino.push_back(v[i]);
                continue;
            }
            const Vista e = v.substr(i + 1, f - i - 1);
            if (e == "amp")
                destino.push_back('&');
            else if (e == "lt")
                destino.push_back('<');
            else if (e == "gt")
                destino.push_back('>');
            else if (e == "quot")
                destino.push_back('"');
            else if (e == "apos")
                destino.push_back('\'');
            else if (!e.empty() && e[0] == '#') {
                bool ok = false;
                const QByteArray n(e.data() + 1, qsizetype(e.size() - 1));
                const uint c = n.startsWith('x') ? n.mid(1).toUInt(&ok, 16) : n.toUInt(&ok, 10);
                if (ok) {
                    const QByteArray u = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1).toUtf8();
                    acrescenta(Vista(u.constData(), size_t(u.size())));
                }
            } else {
                acrescenta(v.substr(i, f - i + 1));
            }
            i = f;
        }
    }
    // Anything beyond ASCII goes through QString, which mends bytes that are not UTF-8.
    const bool ascii = std::all_of(destino.begin() + std::ptrdiff_t(inicio), destino.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        const QByteArray limpo =
            QString::fromUtf8(destino.data() + inicio, qsizetype(destino.size() - inicio)).toUtf8();
        destino.resize(inicio);
        acrescenta(Vista(limpo.constData(), size_t(limpo.size())));
    }
    const auto n = qint32(destino.size() - inicio);
    destino.push_back('\0');
    return n;
}

// A regional number ("12,5"; a point is read too) in hundredths, rounded half away from zero.
qint64 centesimos(Vista v, char separador)
{
    char buf[64];
    size_t n = 0;
    for (char c : v) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (n + 1 >= sizeof buf)
            return 0;
        buf[n++] = c == separador ? '.' : c;
    }
    buf[n] = 0;
    // Plain decimals ("-12.5") read exactly as strtod would: the quotient of two exact doubles
    // is rounded once, as the conversion of the decimal is.
    {
        size_t i = buf[0] == '-' || buf[0] == '+' ? 1 : 0;
        const size_t primeiro = i;
        qint64 m = 0;
        int digitos = 0;
        int decimais = 0;
        for (; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i, ++digitos)
            m = m * 10 + (buf[i] - '0');
        if (i < n && buf[i] == '.')
            for (++i; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i, ++digitos, ++decimais)
                m = m * 10 + (buf[i] - '0');
        if (i == n && i > primeiro && buf[primeiro] != '.' && digitos <= 15) {
            static constexpr double potencias[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            const double d = double(m) / potencias[decimais];
            return qint64(std::llround((buf[0] == '-' ? -d : d) * 100.0));
        }
    }
    // The rest (an exponent, many digits) as strtod reads it in the "C" locale, whatever the
    // process's own: from_chars knows no locale (nor a leading "+").
    const char *inicio = buf[0] == '+' ? buf + 1 : buf;
    double d = 0;
    const auto [fim, ec] = std::from_chars(inicio, buf + n, d);
    return fim == inicio || ec != std::errc() ? 0 : qint64(std::llround(d * 100.0));
}

enum class Campo { PosX, PosY, Tipo, Valor, Tamanho, Negrito, Alinhamento, Tp, PI, PE, Pagina, Outro };

Campo campo(Vista n)
{
    switch (n.size()) {
    case 2:
        return n == "Tp" ? Campo::Tp : n == "PI" ? Campo::PI : n == "PE" ? Campo::PE : Campo::Outro;
    case 3:
        return n == "PNu" ? Campo::Pagina : Campo::Outro;
    case 4:
        return n == "PosX" ? Campo::PosX : n == "PosY" ? Campo::PosY : Campo::Outro;
    case 5:
        return n == "value" ? Campo::Valor : Campo::Outro;
    case 8:
        return n == "datatype" ? Campo::Tipo
             : n == "FontSize" ? Campo::Tamanho
             : n == "FontBold" ? Campo::Negrito
                               : Campo::Outro;
    case 9:
        return n == "Alignment" ? Campo::Alinhamento : Campo::Outro;
    default:
        return Campo::Outro;
    }
}

int inteiro(Vista v)
{
    int r = 0;
    bool neg = false;
    size_t i = 0;
    while (i < v.size() && v[i] == ' ')
        ++i;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        neg = v[i++] == '-';
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        r = r * 10 + (v[i] - '0');
    return neg ? -r : r;
}

bool verdade(Vista v)
{
    return v == "True" || v == "true" || v == "TRUE" || v == "1" || v == "-1";
}

// Reads the children of an <R> whose opening tag was read, through its closing tag, and keeps
// the item in `r` when it is a text; false when the element is damaged or cut (l.erro set).
// `inicioTextos`: where r's texts stood before the element.
bool leItem(Leitor &l, char separador, RegistoFolha &r, size_t inicioTextos)
{
    ItemFolha item;
    int tp = -1;
    qint64 pi = 0;
    qint64 pe = 0;
    bool temValor = false;
    Vista filho;
    bool filhoVazio = false;
    while (!l.erro && l.abre(filho, filhoVazio)) {
        const Vista v = filhoVazio ? Vista() : l.texto(filho);
        switch (campo(filho)) {
        case Campo::PosX:
            item.x100 = centesimos(v, separador);
            break;
        case Campo::PosY:
            item.y100 = centesimos(v, separador);
            break;
        case Campo::Tipo:
            item.tipo = v == "Currency" ? ItemFolha::Tipo::Moeda
                      : v == "Date"     ? ItemFolha::Tipo::Data
                                        : ItemFolha::Tipo::Texto;
            break;
        case Campo::Valor:
            item.valor = r.textos.size();
            item.bytes = acrescentaTexto(v, r.textos);
            temValor = true;
            break;
        case Campo::Tamanho:
            item.tamanho = inteiro(v);
            break;
        case Campo::Negrito:
            item.negrito = verdade(v);
            break;
        case Campo::Alinhamento:
            item.alinhamento = qint8(qBound(0, inteiro(v), 3));
            break;
        case Campo::Tp:
            tp = inteiro(v);
            break;
        case Campo::PI:
            pi = centesimos(v, separador);
            break;
        case Campo::PE:
            pe = centesimos(v, separador);
            break;
        case Campo::Pagina:
            item.pagina = inteiro(v);
            break;
        case Campo::Outro:
            break;
        }
    }
    if (!l.erro)
        l.fecha("R");
    if (l.erro)
        return false;
    r.maiorPI100 = qMax(r.maiorPI100, pi);
    if (pe != 0 && (r.menorPE100 == 0 || pe < r.menorPE100))
        r.menorPE100 = pe;
    if (tp == 0 || tp == 1) {
        if (!temValor) {
            item.valor = r.textos.size();
            item.bytes = acrescentaTexto({}, r.textos);
        }
        r.itens.push_back(item);
    } else {
        r.textos.resize(inicioTextos);
    }
    return true;
}

char separadorRegional()
{
    const QString sep = DefRegionais::actuais().SeparadorDecimal;
    return sep.size() == 1 && sep.at(0).unicode() < 0x80 ? char(sep.at(0).unicode()) : ',';
}

// The whole log in one pass on this thread.
std::optional<RegistoFolha> leDeUmaVez(const QString &caminho, QString &erro)
{
    // Read a block at a time into a buffer of a few megabytes rather than mapped: a log of
    // hundreds of megabytes then takes neither its size in memory nor a page fault every few
    // kilobytes.
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        erro = QStringLiteral("Não foi possível ler o registo da listagem: %1").arg(f.errorString());
        return std::nullopt;
    }
    const char separador = separadorRegional();

    Leitor l;
    std::vector<char, AlocadorGrande<char>> buffer;
    size_t cheio = 0;
    bool fimFicheiro = false;
    bool falhaLeitura = false;
    // What an element may take before it is read again with a larger window.
    size_t janela = size_t(1) << 20;
    // At least `janela` bytes from the scanner's position on, or all that is left.
    const auto enche = [&] {
        if (fimFicheiro || cheio - l.p >= janela)
            return;
        const size_t resto = cheio - l.p;
        if (resto > 0)
            std::memmove(buffer.data(), buffer.data() + l.p, resto);
        cheio = resto;
        l.p = 0;
        buffer.resize(std::max(buffer.size(), 8 * janela));
        while (cheio < buffer.size()) {
            const qint64 n = f.read(buffer.data() + cheio, qint64(buffer.size() - cheio));
            if (n <= 0) {
                falhaLeitura = n < 0;
                fimFicheiro = true;
                break;
            }
            cheio += size_t(n);
        }
        l.t = Vista(buffer.data(), cheio);
    };

    Vista raiz;
    bool raizVazia = false;
    bool abriu = false;
    for (;;) {
        enche();
        abriu = l.abre(raiz, raizVazia);
        if (abriu || fimFicheiro)
            break;
        // What comes before the root is longer than the window.
        l.erro = false;
        l.p = 0;
        janela *= 2;
    }
    if (!abriu || raiz != "ExportExcel") {
        erro = falhaLeitura ? QStringLiteral("Não foi possível ler o registo da listagem: %1").arg(f.errorString())
                            : QStringLiteral("O ficheiro não é um registo de listagem.");
        return std::nullopt;
    }
    RegistoFolha r;
    r.itens.reserve(size_t(f.size() / 400)); // about one item per 400 bytes of log
    r.textos.reserve(size_t(f.size() / 30));
    Vista nome;
    bool vazio = false;
    while (!raizVazia) {
        enche();
        const size_t inicio = l.p;
        const size_t inicioTextos = r.textos.size();
        // An element cut by the buffer's end reads as damaged: read again with a larger window.
        const auto cortado = [&] {
            if (fimFicheiro)
                return false;
            l.erro = false;
            l.p = inicio;
            r.textos.resize(inicioTextos);
            janela *= 2;
            return true;
        };
        if (!l.abre(nome, vazio)) {
            if (!l.erro)
                l.fecha("ExportExcel"); // the log's end, or damage
            if (l.erro && cortado())
                continue;
            break;
        }
        if (nome != "R" || vazio) {
            l.saltaElemento(nome, vazio);
            if (l.erro && cortado())
                continue;
            if (l.erro)
                break;
            continue;
        }
        if (!leItem(l, separador, r, inicioTextos)) {
            if (cortado())
                continue;
            break;
        }
    }
    if (falhaLeitura) {
        erro = QStringLiteral("Não foi possível ler o registo da listagem: %1").arg(f.errorString());
        return std::nullopt;
    }
    if (l.erro) {
        erro = QStringLiteral("O registo da listagem está danificado.");
        return std::nullopt;
    }
    return r;
}

// A stretch of the log between two of the root's children (the last one through the root's
// end), read on a thread of its own into items and texts of its own.
struct Pedaco {
    std::vector<char> dados;
    bool ultimo = false;
    RegistoFolha r;
    bool certo = false; // read whole, ending exactly where the stretch ends
    std::exception_ptr falha; // what its thread threw (memory), raised by the thread that waits
};

// The threads of one round, joined however the round ends: none outlives the stretches it reads.
struct Leitores {
    std::vector<std::thread> fios;
    ~Leitores()
    {
        for (std::thread &t : fios)
            if (t.joinable())
                t.join();
    }
};

void lePedaco(Pedaco &pc, char separador)
{
    pc.r.itens.clear();
    pc.r.textos.clear();
    pc.r.maiorPI100 = 0;
    pc.r.menorPE100 = 0;
    pc.certo = false;
    Leitor l;
    l.t = Vista(pc.dados.data(), pc.dados.size());
    for (;;) {
        l.espacos();
        if (!pc.ultimo && l.p == l.t.size()) {
            pc.certo = true;
            return;
        }
        Vista nome;
        bool vazio = false;
        if (!l.abre(nome, vazio)) {
            if (!pc.ultimo || l.erro)
                return;
            l.fecha("ExportExcel");
            pc.certo = !l.erro;
            return;
        }
        if (nome != "R" || vazio) {
            l.saltaElemento(nome, vazio);
            if (l.erro)
                return;
            continue;
        }
        if (!leItem(l, separador, pc.r, pc.r.textos.size()))
            return;
    }
}

// The log read in stretches of about `pedaco` bytes, up to `fios` at a time side by side. Each
// stretch is cut after a closing "</R>" and must read whole up to its very end: then it ends
// where the reading in one pass would stand between two of the root's children, and the items
// come out the same. Anything else (a read failure, an odd start, a cut inside an element)
// gives nothing, and the log is read in one pass, which also names what is wrong.
std::optional<RegistoFolha> leEmPedacos(QFile &f, char separador, size_t pedaco, int fios)
{
    // Appends up to `quanto` bytes; false on a read failure, `fim` at the file's end.
    bool fim = false;
    const auto le = [&f, &fim](std::vector<char> &b, size_t quanto) {
        const size_t antes = b.size();
        b.resize(antes + quanto);
        size_t cheio = antes;
        while (cheio < b.size()) {
            const qint64 n = f.read(b.data() + cheio, qint64(b.size() - cheio));
            if (n < 0)
                return false;
            if (n == 0) {
                fim = true;
                break;
            }
            cheio += size_t(n);
        }
        b.resize(cheio);
        return true;
    };

    std::vector<char> resto;
    if (!le(resto, pedaco))
        return std::nullopt;
    {
        Leitor l;
        l.t = Vista(resto.data(), resto.size());
        Vista raiz;
        bool vazia = false;
        if (!l.abre(raiz, vazia) || l.erro || vazia || raiz != "ExportExcel")
            return std::nullopt;
        resto.erase(resto.begin(), resto.begin() + std::ptrdiff_t(l.p));
    }

    // While one round of stretches is read side by side, the next is read from the file.
    const size_t porRonda = size_t(std::max(fios, 1));
    std::array<std::vector<Pedaco>, 2> rondas{std::vector<Pedaco>(porRonda), std::vector<Pedaco>(porRonda)};
    bool acabou = false;
    bool falhou = false;
    // Fills the round's stretches from the file; how many it filled.
    const auto enche = [&](std::vector<Pedaco> &ronda) {
        size_t usados = 0;
        for (; usados < ronda.size() && !acabou && !falhou; ++usados) {
            Pedaco &pc = ronda[usados];
            pc.dados.swap(resto);
            resto.clear();
            if (pc.dados.size() < pedaco && !fim && !le(pc.dados, pedaco - pc.dados.size())) {
                falhou = true;
                break;
            }
            // Cut after the last "</R>"; a stretch holding none grows until one comes.
            size_t corte = Vista::npos;
            while (!fim && (corte = Vista(pc.dados.data(), pc.dados.size()).rfind("</R>")) == Vista::npos)
                if (!le(pc.dados, pc.dados.size())) {
                    falhou = true;
                    break;
                }
            if (falhou)
                break;
            pc.ultimo = fim;
            if (fim) {
                acabou = true;
            } else {
                resto.assign(pc.dados.begin() + std::ptrdiff_t(corte + 4), pc.dados.end());
                pc.dados.resize(corte + 4);
            }
        }
        return usados;
    };

    RegistoFolha r;
    r.itens.reserve(size_t(f.size() / 400)); // about one item per 400 bytes of log
    r.textos.reserve(size_t(f.size() / 30));
    // Appends the round's items in order; false when a stretch did not read whole.
    const auto junta = [&r](const std::vector<Pedaco> &ronda, size_t usados) {
        for (size_t k = 0; k < usados; ++k) {
            const Pedaco &pc = ronda[k];
            if (!pc.certo)
                return false;
            const size_t base = r.textos.size();
            r.textos.insert(r.textos.end(), pc.r.textos.begin(), pc.r.textos.end());
            for (ItemFolha i : pc.r.itens) {
                i.valor += base;
                r.itens.push_back(i);
            }
            r.maiorPI100 = qMax(r.maiorPI100, pc.r.maiorPI100);
            if (pc.r.menorPE100 != 0 && (r.menorPE100 == 0 || pc.r.menorPE100 < r.menorPE100))
                r.menorPE100 = pc.r.menorPE100;
        }
        return true;
    };

    size_t usados = enche(rondas[0]);
    while (usados > 0 && !falhou) {
        size_t seguintes = 0;
        {
            Leitores leitores;
            leitores.fios.reserve(usados);
            const auto le = [separador](Pedaco &pc) {
                try {
                    lePedaco(pc, separador);
                } catch (...) {
                    pc.certo = false;
                    pc.falha = std::current_exception();
                }
            };
            size_t comFio = 0;
            try {
                for (; comFio < usados; ++comFio)
                    leitores.fios.emplace_back(le, std::ref(rondas[0][comFio]));
            } catch (const std::system_error &) {
                // No more threads to be had: the rest of the round is read here.
                for (size_t k = comFio; k < usados; ++k)
                    le(rondas[0][k]);
            }
            seguintes = acabou ? 0 : enche(rondas[1]);
        }
        for (size_t k = 0; k < usados; ++k)
            if (rondas[0][k].falha)
                std::rethrow_exception(std::exchange(rondas[0][k].falha, nullptr));
        if (!junta(rondas[0], usados))
            return std::nullopt;
        std::swap(rondas[0], rondas[1]);
        usados = seguintes;
    }
    if (falhou || !acabou)
        return std::nullopt;
    return r;
}

} // namespace

std::optional<RegistoFolha> leRegistoFolha(const QString &caminho, QString &erro, size_t pedaco)
{
    if (pedaco > 0) {
        QFile f(caminho);
        if (f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && size_t(f.size()) >= 2 * pedaco)
            if (std::optional<RegistoFolha> r =
                    leEmPedacos(f, separadorRegional(), pedaco, std::min(QThread::idealThreadCount(), 8)))
                return r;
    }
    return leDeUmaVez(caminho, erro);
}

std::optional<RegistoFolha> leRegistoFolha(const QString &caminho, QString &erro)
{
    return leRegistoFolha(caminho, erro, QThread::idealThreadCount() > 1 ? PedacoLeitura : 0);
}
