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
#include <map>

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
    std::map<std::pair<qint32, qint64>, std::map<qint64, Celula>> linhas;
    std::map<qint64, int> colunas;
    for (ItemFolha &i : registo->itens) {
        if (limpa && (i.y100 < registo->maiorPI100 || (registo->menorPE100 != 0 && i.y100 >= registo->menorPE100)))
            continue;
        const qint64 x10 = (i.x100 >= 0 ? i.x100 + 5 : i.x100 - 5) / 10;
        colunas.emplace(x10, 0);
        Celula &c = linhas[{i.pagina, i.y100}][x10];
        if (c.juntos++ == 0) {
            c = Celula{std::move(i.valor), i.tipo, i.negrito, i.tamanho, i.alinhamento, 1};
        } else {
            c.texto += u' ' + i.valor;
            c.tipo = ItemFolha::Tipo::Texto;
        }
    }
    int n = 0;
    std::vector<double> larguras(colunas.size(), 0.0);
    for (auto &[x, indice] : colunas)
        indice = n++;
    for (const auto &[chave, celulas] : linhas)
        for (const auto &[x, c] : celulas) {
            double &l = larguras[size_t(colunas[x])];
            l = std::max(l, c.texto.size() * (c.tamanho > 11 ? c.tamanho / 10.0 : 1.1) + 2.0);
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
    for (auto it = linhas.begin(); it != linhas.end() && falha == LXW_NO_ERROR; ++it, ++linha) {
        for (const auto &[x, c] : it->second) {
            const lxw_col_t col = lxw_col_t(colunas[x]);
            if (c.tipo == ItemFolha::Tipo::Moeda) {
                QByteArray formato = "#,##0";
                const int d = decimaisDoTexto(c.texto, reg.SeparadorDecimal);
                if (d > 0)
                    formato += '.' + QByteArray(d, '0');
                double valor = 0;
                try {
                    valor = TextoParaMoeda(c.texto).textoPonto().toDouble();
                } catch (const RuntimeError &) {
                    falha = worksheet_write_string(folha, linha, col, c.texto.toUtf8().constData(),
                                                   formatos.para(c.negrito, c.tamanho, c.alinhamento, {}));
                    continue;
                }
                falha = worksheet_write_number(folha, linha, col, valor,
                                               formatos.para(c.negrito, c.tamanho, c.alinhamento, formato));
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
            if (falha != LXW_NO_ERROR)
                break;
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
