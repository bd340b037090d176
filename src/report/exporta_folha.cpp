#include "report/exporta_folha.h"

#include "report/exporta_folha_leitura.h"
#include "util/ediv.h"
#include "util/numeros.h"
#include "util/regionais.h"
#include "util/runtime_error.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>

namespace {

struct Celula {
    QString texto;
    ItemFolha::Tipo tipo = ItemFolha::Tipo::Texto;
    bool negrito = false;
    qint32 tamanho = 0;
    qint8 alinhamento = 0;
    int juntos = 0;
};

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

// One format per distinct look, made on first use.
class Formatos {
public:
    explicit Formatos(lxw_workbook *livro) : m_livro(livro) {}
    lxw_format *para(bool negrito, int tamanho, int alinhamento, const QByteArray &numero)
    {
        const QByteArray chave = QByteArray::number(int(negrito)) + '|' + QByteArray::number(tamanho) + '|'
                                 + QByteArray::number(alinhamento) + '|' + numero;
        auto it = m_cache.find(chave);
        if (it != m_cache.end())
            return it.value();
        lxw_format *f = workbook_add_format(m_livro);
        if (negrito)
            format_set_bold(f);
        if (tamanho > 0)
            format_set_font_size(f, tamanho);
        static const uint8_t alinhamentos[] = {LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT, LXW_ALIGN_JUSTIFY};
        format_set_align(f, alinhamentos[qBound(0, alinhamento, 3)]);
        if (!numero.isEmpty())
            format_set_num_format(f, numero.constData());
        m_cache.insert(chave, f);
        return f;
    }

private:
    lxw_workbook *m_livro;
    QHash<QByteArray, lxw_format *> m_cache;
};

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
    // trees: a hundred thousand lines of ten columns stay within a few hundred bytes an item.
    std::vector<ItemFolha> &itens = registo->itens;
    if (limpa) {
        const qint64 pi = registo->maiorPI100;
        const qint64 pe = registo->menorPE100;
        std::erase_if(itens, [pi, pe](const ItemFolha &i) { return i.y100 < pi || (pe != 0 && i.y100 >= pe); });
    }
    std::vector<qint64> xs;
    xs.reserve(itens.size());
    for (ItemFolha &i : itens) {
        i.x100 = (i.x100 >= 0 ? i.x100 + 5 : i.x100 - 5) / 10; // tenths of a millimetre from here on
        xs.push_back(i.x100);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    xs.shrink_to_fit();
    std::stable_sort(itens.begin(), itens.end(), [](const ItemFolha &a, const ItemFolha &b) {
        return std::tie(a.pagina, a.y100, a.x100) < std::tie(b.pagina, b.y100, b.x100);
    });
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
            comprimento += itens[k].valor.size() + (k > i ? 1 : 0);
        double &l = larguras[coluna(itens[i].x100)];
        l = std::max(l, comprimento * (itens[i].tamanho > 11 ? itens[i].tamanho / 10.0 : 1.1) + 2.0);
        i = j;
    }

    const QFileInfo destino(target);
    QTemporaryFile provisorio(destino.absolutePath() + QStringLiteral("/.XXXXXX.xlsx"));
    if (!provisorio.open()) {
        m_erroNum = int(LXW_ERROR_CREATING_XLSX_FILE);
        m_erroMensagem = QString::fromUtf8(lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE));
        return false;
    }
    const QByteArray nomeProvisorio = QFile::encodeName(provisorio.fileName());
    provisorio.close();

    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;
    lxw_workbook *livro = workbook_new_opt(nomeProvisorio.constData(), &opcoes);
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
    for (size_t i = 0; i < itens.size() && falha == LXW_NO_ERROR;) {
        if (i > 0 && (itens[i].pagina != itens[i - 1].pagina || itens[i].y100 != itens[i - 1].y100))
            ++linha;
        const size_t j = fimCelula(i);
        Celula c{itens[i].valor, itens[i].tipo, itens[i].negrito, itens[i].tamanho, itens[i].alinhamento, int(j - i)};
        for (size_t k = i + 1; k < j; ++k) {
            c.texto += u' ' + itens[k].valor;
            c.tipo = ItemFolha::Tipo::Texto;
        }
        const lxw_col_t col = coluna(itens[i].x100);
        i = j;
        if (c.tipo == ItemFolha::Tipo::Moeda) {
            QByteArray formato = "#,##0";
            const int d = decimaisDoTexto(c.texto, reg.SeparadorDecimal);
            if (d > 0)
                formato += '.' + QByteArray(d, '0');
            std::optional<double> valor;
            try {
                valor = TextoParaMoeda(c.texto).textoPonto().toDouble();
            } catch (const RuntimeError &) {
            }
            falha = valor ? worksheet_write_number(folha, linha, col, *valor,
                                                   formatos.para(c.negrito, c.tamanho, c.alinhamento, formato))
                          : worksheet_write_string(folha, linha, col, c.texto.toUtf8().constData(),
                                                   formatos.para(c.negrito, c.tamanho, c.alinhamento, {}));
        } else if (const QDate dia = c.tipo == ItemFolha::Tipo::Data
                                         ? QDate::fromString(c.texto.trimmed(), reg.FormatoDataCurta)
                                         : QDate();
                   dia.isValid()) {
            lxw_datetime dt{dia.year(), dia.month(), dia.day(), 0, 0, 0};
            falha = worksheet_write_datetime(folha, linha, col, &dt,
                                             formatos.para(c.negrito, c.tamanho, c.alinhamento, "dd-mm-yyyy"));
        } else {
            falha = worksheet_write_string(folha, linha, col, c.texto.toUtf8().constData(),
                                           formatos.para(c.negrito, c.tamanho, c.alinhamento, {}));
        }
    }
    const lxw_error fecho = workbook_close(livro);
    if (falha == LXW_NO_ERROR)
        falha = fecho;
    if (falha == LXW_NO_ERROR && std::rename(nomeProvisorio.constData(), QFile::encodeName(target).constData()) != 0)
        falha = LXW_ERROR_CREATING_XLSX_FILE;
    if (falha != LXW_NO_ERROR) {
        QFile::remove(QFile::decodeName(nomeProvisorio));
        m_erroNum = int(falha);
        m_erroMensagem = QString::fromUtf8(lxw_strerror(falha));
        return false;
    }
    return true;
}
