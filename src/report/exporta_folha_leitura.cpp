#include "report/exporta_folha_leitura.h"

#include "util/regionais.h"

#include <QFile>

#include <cmath>
#include <sys/mman.h>
#include <unistd.h>
#include <cstring>
#include <string_view>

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
    // The raw text up to the closing tag of `nome`.
    Vista texto(Vista nome)
    {
        const size_t f = t.find('<', p);
        if (f == Vista::npos) {
            erro = true;
            return {};
        }
        Vista r = t.substr(p, f - p);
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

QString descodifica(Vista v)
{
    if (v.find('&') == Vista::npos)
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    QByteArray r;
    r.reserve(qsizetype(v.size()));
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '&') {
            r += v[i];
            continue;
        }
        const size_t f = v.find(';', i);
        if (f == Vista::npos) {
            r += v[i];
            continue;
        }
        const Vista e = v.substr(i + 1, f - i - 1);
        if (e == "amp")
            r += '&';
        else if (e == "lt")
            r += '<';
        else if (e == "gt")
            r += '>';
        else if (e == "quot")
            r += '"';
        else if (e == "apos")
            r += '\'';
        else if (!e.empty() && e[0] == '#') {
            bool ok = false;
            const QByteArray n(e.data() + 1, qsizetype(e.size() - 1));
            const uint c = n.startsWith('x') ? n.mid(1).toUInt(&ok, 16) : n.toUInt(&ok, 10);
            if (ok)
                r += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1).toUtf8();
        } else {
            r += QByteArray(v.data() + i, qsizetype(f - i + 1));
        }
        i = f;
    }
    return QString::fromUtf8(r);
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
    char *fim = nullptr;
    const double d = std::strtod(buf, &fim);
    return fim == buf ? 0 : qint64(std::llround(d * 100.0));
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

} // namespace

std::optional<RegistoFolha> leRegistoFolha(const QString &caminho, QString &erro)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = QStringLiteral("Não foi possível ler o registo da listagem: %1").arg(f.errorString());
        return std::nullopt;
    }
    QByteArray copia;
    const uchar *mapa = f.size() > 0 ? f.map(0, f.size()) : nullptr;
    if (!mapa && f.size() > 0) {
        copia = f.readAll();
        mapa = reinterpret_cast<const uchar *>(copia.constData());
    }
    Leitor l{Vista(reinterpret_cast<const char *>(mapa), size_t(f.size()))};
    const QString sep = DefRegionais::actuais().SeparadorDecimal;
    const char separador = sep.size() == 1 && sep.at(0).unicode() < 0x80 ? char(sep.at(0).unicode()) : ',';

    Vista raiz;
    bool raizVazia = false;
    if (!l.abre(raiz, raizVazia) || raiz != "ExportExcel") {
        erro = QStringLiteral("O ficheiro não é um registo de listagem.");
        return std::nullopt;
    }
    // The part of the mapped file already read leaves the process's memory as it goes.
    const size_t pagina = size_t(sysconf(_SC_PAGESIZE));
    size_t libertado = 0;
    const auto liberta = [&] {
        if (!copia.isEmpty() || l.p < libertado + (size_t(32) << 20))
            return;
        const size_t ate = l.p / pagina * pagina;
        madvise(const_cast<uchar *>(mapa) + libertado, ate - libertado, MADV_DONTNEED);
        libertado = ate;
    };
    RegistoFolha r;
    r.itens.reserve(size_t(f.size() / 400)); // about one item per 400 bytes of log
    Vista nome;
    bool vazio = false;
    while (!raizVazia && !l.erro && l.abre(nome, vazio)) {
        if (nome != "R" || vazio) {
            l.saltaElemento(nome, vazio);
            continue;
        }
        ItemFolha item;
        int tp = -1;
        qint64 pi = 0;
        qint64 pe = 0;
        Vista filho;
        bool filhoVazio = false;
        while (!l.erro && l.abre(filho, filhoVazio)) {
            const Vista v = filhoVazio ? Vista() : l.texto(filho);
            if (filho == "PosX")
                item.x100 = centesimos(v, separador);
            else if (filho == "PosY")
                item.y100 = centesimos(v, separador);
            else if (filho == "datatype")
                item.tipo = v == "Currency" ? ItemFolha::Tipo::Moeda
                          : v == "Date"     ? ItemFolha::Tipo::Data
                                            : ItemFolha::Tipo::Texto;
            else if (filho == "value")
                item.valor = descodifica(v);
            else if (filho == "FontSize")
                item.tamanho = inteiro(v);
            else if (filho == "FontBold")
                item.negrito = verdade(v);
            else if (filho == "Alignment")
                item.alinhamento = qint8(qBound(0, inteiro(v), 3));
            else if (filho == "Tp")
                tp = inteiro(v);
            else if (filho == "PI")
                pi = centesimos(v, separador);
            else if (filho == "PE")
                pe = centesimos(v, separador);
            else if (filho == "PNu")
                item.pagina = inteiro(v);
        }
        if (l.erro || !l.fecha("R"))
            break;
        r.maiorPI100 = qMax(r.maiorPI100, pi);
        if (pe != 0 && (r.menorPE100 == 0 || pe < r.menorPE100))
            r.menorPE100 = pe;
        if (tp == 0 || tp == 1)
            r.itens.push_back(std::move(item));
        liberta();
    }
    if (!l.erro && !raizVazia)
        l.fecha("ExportExcel");
    if (l.erro) {
        erro = QStringLiteral("O registo da listagem está danificado.");
        return std::nullopt;
    }
    return r;
}
