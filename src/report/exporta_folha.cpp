#include "report/exporta_folha.h"

#include "report/exporta_folha_leitura.h"
#include "util/ediv.h"
#include "util/memoria_esgotada.h"
#include "util/moeda.h"
#include "util/numeros.h"
#include "util/pastas_utilizador.h"
#include "util/regionais.h"
#include "util/runtime_error.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Decimals an amount's text shows after the regional separator (0 to 4).
int decimaisDoTexto(const QString &t, const QString &separador)
{
    const qsizetype p = t.lastIndexOf(separador);
    if (p < 0)
        return 0;
    int n = 0;
    for (qsizetype i = p + separador.size(); i < t.size() && t.at(i).isDigit(); ++i)
        ++n;
    return qMin(n, 4);
}

// A cell's number format: none, an amount with 0 to 4 decimals, or a date.
constexpr int SemNumero = -1;
constexpr int FormatoData = 5;

// One format per distinct look, made on first use.
class Formatos {
public:
    explicit Formatos(lxw_workbook *livro) : m_livro(livro) {}
    lxw_format *para(bool negrito, int tamanho, int alinhamento, int numero)
    {
        const Chave chave{negrito, tamanho, alinhamento, numero};
        // A listing has a handful of looks, mostly one after another.
        if (m_ultimo < m_cache.size() && m_cache[m_ultimo].first == chave)
            return m_cache[m_ultimo].second;
        for (size_t i = 0; i < m_cache.size(); ++i)
            if (m_cache[i].first == chave) {
                m_ultimo = i;
                return m_cache[i].second;
            }
        lxw_format *f = workbook_add_format(m_livro);
        if (negrito)
            format_set_bold(f);
        if (tamanho > 0)
            format_set_font_size(f, tamanho);
        static const uint8_t alinhamentos[] = {LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT, LXW_ALIGN_JUSTIFY};
        format_set_align(f, alinhamentos[qBound(0, alinhamento, 3)]);
        if (numero == FormatoData) {
            format_set_num_format(f, "dd-mm-yyyy");
        } else if (numero != SemNumero) {
            QByteArray formato = "#,##0";
            if (numero > 0)
                formato += '.' + QByteArray(numero, '0');
            format_set_num_format(f, formato.constData());
        }
        m_ultimo = m_cache.size();
        m_cache.emplace_back(chave, f);
        return f;
    }

private:
    struct Chave {
        bool negrito;
        int tamanho;
        int alinhamento;
        int numero;
        bool operator==(const Chave &) const = default;
    };
    lxw_workbook *m_livro;
    std::vector<std::pair<Chave, lxw_format *>> m_cache;
    size_t m_ultimo = 0;
};

// Length of a UTF-8 text in UTF-16 units, as a QString of it counts.
qsizetype unidadesUtf16(std::string_view t)
{
    qsizetype n = 0;
    for (const char c : t) {
        const auto b = static_cast<unsigned char>(c);
        n += (b & 0xC0) != 0x80 ? 1 : 0; // a character starts here
        n += b >= 0xF0 ? 1 : 0;          // beyond the basic plane: a surrogate pair
    }
    return n;
}

// An amount as the number the spreadsheet gets: its exact value rounded to the nearest double
// (the quotient of two exact doubles is rounded once, as the reading of its decimal text is).
double numeroDe(Moeda m)
{
    constexpr qint64 exacto = qint64(1) << 53;
    if (m.bruto() > -exacto && m.bruto() < exacto)
        return double(m.bruto()) / double(Moeda::Escala);
    return m.textoPonto().toDouble();
}

QString pastaPrivada()
{
    // Lives until the program ends, so the user can still open the file it holds.
    static QTemporaryDir pasta;
    return pasta.path();
}

} // namespace

QString ExportaFolha::nomeFolha(const QString &titulo)
{
    QString r = titulo;
    for (QChar &c : r)
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u' ';
    r = r.left(31);
    return r.trimmed().isEmpty() ? QStringLiteral("Listagem") : r;
}

void ExportaFolha::Converte(const QString &logPath, const QString &target)
{
    escreve(logPath, target, QFileInfo(target).completeBaseName(), false);
}

QString ExportaFolha::ConverteClean(const QString &logPath, const QString &, const QString &, const QString &,
                                    const QString &, const QString &, const QString &titulo, const QString &)
{
    QString nome = EDiv::CheckFileName(titulo).trimmed();
    if (nome.isEmpty())
        nome = QStringLiteral("Listagem");
    const QString target = QDir(pastaPrivada()).filePath(nome + QStringLiteral(".xlsx"));
    return escreve(logPath, target, titulo, true) ? target : QString();
}

bool ExportaFolha::escreve(const QString &logPath, const QString &target, const QString &titulo, bool limpa)
{
    m_erroNum = 0;
    m_erroMensagem.clear();
    try {
        return escreveFolha(logPath, target, titulo, limpa);
    } catch (const std::bad_alloc &) {
        // What the conversion held is gone with the unwinding, its temporary file with it.
        m_erroNum = ErroMemoria;
        m_erroMensagem = MemoriaEsgotada::ficheiro(QFileInfo(target).fileName());
        return false;
    }
}

bool ExportaFolha::escreveFolha(const QString &logPath, const QString &target, const QString &titulo, bool limpa)
{
    QString erro;
    std::optional<RegistoFolha> registo = leRegistoFolha(logPath, erro);
    if (!registo) {
        m_erroNum = ErroRegisto;
        m_erroMensagem = erro;
        return false;
    }
    const DefRegionais &reg = DefRegionais::actuais();

    // Rows: distinct (page, Y) in page then Y order; columns: distinct X (to 0.1 mm), ascending.
    // The items are sorted in place (drawing order kept among equals) rather than gathered in
    // trees: a hundred thousand lines of ten columns stay within a few dozen bytes an item.
    auto &itens = registo->itens;
    if (limpa) {
        const qint64 pi = registo->maiorPI100;
        const qint64 pe = registo->menorPE100;
        std::erase_if(itens, [pi, pe](const ItemFolha &i) { return i.y100 < pi || (pe != 0 && i.y100 >= pe); });
    }
    // A listing has a few dozen places across a page for a million items: each is gathered once.
    std::vector<qint64> xs;
    {
        std::unordered_set<qint64> vistos;
        for (ItemFolha &i : itens) {
            i.x100 = (i.x100 >= 0 ? i.x100 + 5 : i.x100 - 5) / 10; // tenths of a millimetre from here on
            if (vistos.insert(i.x100).second)
                xs.push_back(i.x100);
        }
    }
    std::sort(xs.begin(), xs.end());
    const auto antes = [](const ItemFolha &a, const ItemFolha &b) {
        return std::tie(a.pagina, a.y100, a.x100) < std::tie(b.pagina, b.y100, b.x100);
    };
    // A listing logs its items mostly in that order already.
    if (!std::is_sorted(itens.begin(), itens.end(), antes))
        std::stable_sort(itens.begin(), itens.end(), antes);
    const auto coluna = [&xs](qint64 x) { return lxw_col_t(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin()); };
    const auto mesmaCelula = [](const ItemFolha &a, const ItemFolha &b) {
        return a.pagina == b.pagina && a.y100 == b.y100 && a.x100 == b.x100;
    };
    // The end of the cell that starts at item i.
    const auto fimCelula = [&](size_t i) {
        size_t j = i + 1;
        while (j < itens.size() && mesmaCelula(itens[i], itens[j]))
            ++j;
        return j;
    };
    std::vector<double> larguras(xs.size(), 0.0);
    for (size_t i = 0; i < itens.size();) {
        const size_t j = fimCelula(i);
        qsizetype comprimento = 0;
        for (size_t k = i; k < j; ++k)
            comprimento += unidadesUtf16(registo->valor(itens[k])) + (k > i ? 1 : 0);
        double &l = larguras[coluna(itens[i].x100)];
        l = std::max(l, comprimento * (itens[i].tamanho > 11 ? itens[i].tamanho / 10.0 : 1.1) + 2.0);
        i = j;
    }

    const QFileInfo destino(target);
    QTemporaryFile provisorio(destino.absolutePath() + QStringLiteral("/.XXXXXX.xlsx"));
    if (!provisorio.open()) {
        m_erroNum = int(LXW_ERROR_CREATING_XLSX_FILE);
        m_erroMensagem = PastasUtilizador::falhaEscrita(target, errno);
        return false;
    }
    const QByteArray nomeProvisorio = QFile::encodeName(provisorio.fileName());
    provisorio.close();

    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;
    lxw_workbook *livro = workbook_new_opt(nomeProvisorio.constData(), &opcoes);
    // Closed (and so freed) also when an exception leaves the writing half-way.
    struct FechaLivro {
        lxw_workbook *&livro;
        ~FechaLivro()
        {
            if (livro)
                workbook_close(livro);
        }
    } fechaLivro{livro};
    if (!livro) {
        m_erroNum = int(LXW_ERROR_CREATING_XLSX_FILE);
        m_erroMensagem = QString::fromUtf8(lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE));
        return false;
    }
    lxw_worksheet *folha = workbook_add_worksheet(livro, nomeFolha(titulo).toUtf8().constData());
    Formatos formatos(livro);
    lxw_error falha = LXW_NO_ERROR;
    for (size_t i = 0; i < larguras.size() && falha == LXW_NO_ERROR; ++i)
        falha = worksheet_set_column(folha, lxw_col_t(i), lxw_col_t(i), std::min(larguras[i], 255.0), nullptr);

    lxw_row_t linha = 0;
    std::string junto;
    for (size_t i = 0; i < itens.size() && falha == LXW_NO_ERROR;) {
        if (i > 0 && (itens[i].pagina != itens[i - 1].pagina || itens[i].y100 != itens[i - 1].y100))
            ++linha;
        const size_t j = fimCelula(i);
        const ItemFolha &item = itens[i];
        const char *texto = registo->valorC(item);
        std::string_view vista = registo->valor(item);
        ItemFolha::Tipo tipo = item.tipo;
        if (j - i > 1) {
            // Two items in one cell: their texts joined by a blank, as text.
            junto.assign(vista);
            for (size_t k = i + 1; k < j; ++k) {
                junto += ' ';
                junto.append(registo->valor(itens[k]));
            }
            texto = junto.c_str();
            vista = junto;
            tipo = ItemFolha::Tipo::Texto;
        }
        const lxw_col_t col = coluna(item.x100);
        i = j;
        const auto formato = [&](int numero) {
            return formatos.para(item.negrito, item.tamanho, item.alinhamento, numero);
        };
        if (tipo == ItemFolha::Tipo::Moeda) {
            const QString t = QString::fromUtf8(vista.data(), qsizetype(vista.size()));
            std::optional<double> valor;
            try {
                valor = numeroDe(TextoParaMoeda(t));
            } catch (const RuntimeError &) {
            }
            falha = valor ? worksheet_write_number(folha, linha, col, *valor,
                                                   formato(decimaisDoTexto(t, reg.SeparadorDecimal)))
                          : worksheet_write_string(folha, linha, col, texto, formato(SemNumero));
        } else if (const QDate dia =
                       tipo == ItemFolha::Tipo::Data
                           ? QDate::fromString(QString::fromUtf8(vista.data(), qsizetype(vista.size())).trimmed(),
                                               reg.FormatoDataCurta)
                           : QDate();
                   dia.isValid()) {
            lxw_datetime dt{dia.year(), dia.month(), dia.day(), 0, 0, 0};
            falha = worksheet_write_datetime(folha, linha, col, &dt, formato(FormatoData));
        } else {
            falha = worksheet_write_string(folha, linha, col, texto, formato(SemNumero));
        }
    }
    const lxw_error fecho = workbook_close(std::exchange(livro, nullptr));
    if (falha == LXW_NO_ERROR)
        falha = fecho;
    if (falha == LXW_NO_ERROR && std::rename(nomeProvisorio.constData(), QFile::encodeName(target).constData()) != 0)
        falha = LXW_ERROR_CREATING_XLSX_FILE;
    if (falha == LXW_ERROR_MEMORY_MALLOC_FAILED) {
        m_erroNum = ErroMemoria;
        m_erroMensagem = MemoriaEsgotada::ficheiro(QFileInfo(target).fileName());
        QFile::remove(QFile::decodeName(nomeProvisorio));
        return false;
    }
    if (falha != LXW_NO_ERROR) {
        m_erroNum = int(falha);
        // The library's own text is English and blames permissions for a full disk too.
        m_erroMensagem = PastasUtilizador::causaDoDisco(QFile::decodeName(nomeProvisorio)).isEmpty()
                             ? QString::fromUtf8(lxw_strerror(falha))
                             : PastasUtilizador::falhaEscrita(target, 0);
        QFile::remove(QFile::decodeName(nomeProvisorio));
        return false;
    }
    return true;
}
