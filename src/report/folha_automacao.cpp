/*
 * Gathers cells, column widths and row heights in ordered maps, and builds the workbook with
 * libxlsxwriter when SaveSheet runs. OpenSheet has to come first, because SetValue throws while
 * the sheet is closed and SaveSheet then returns without writing. SetFont sets the current font,
 * which later SetValue calls copy into their cells. Saving leaves the maps untouched, so the sheet
 * can be extended and saved again until CloseSheet or another OpenSheet empties them.
 */
#include "report/folha_automacao.h"

#include "util/runtime_error.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <xlsxwriter.h>

#include <cmath>

void CExcelSheet::OpenSheet()
{
    // A font chosen before opening is replaced here, so SetFont has to follow OpenSheet to have
    // effect.
    SetFont(QStringLiteral("Arial"), 10, false, false);
    m_celulas.clear();
    m_larguras.clear();
    m_alturas.clear();
    m_aberta = true;
}

void CExcelSheet::SetFont(const QString &FName, qint16 FSize, bool FBold, bool FItalic)
{
    m_fonte = Fonte{FName, FSize, FBold, FItalic};
}

void CExcelSheet::SetValue(double Linha, double Coluna, const QVariant &Conteudo, bool Border, qint16 intWidth,
                           qint16 intHeight, qint32 Alignment)
{
    if (!m_aberta)
        throw RuntimeError(ErroNumero::ObjectoNaoDefinido, QStringLiteral("Object variable or With block variable not set"));
    // Rows and columns count from 1 and round to the nearest whole number, halves away from zero:
    // 2.5 becomes 3. The upper limits below are those of the .xlsx format.
    const int linha = int(std::lround(Linha));
    const int coluna = int(std::lround(Coluna));
    if (linha < 1 || coluna < 1 || linha > 1048576 || coluna > 16384)
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Invalid procedure call or argument"));
    // A second value for the same cell replaces the first together with its font, border and
    // alignment.
    m_celulas[{linha, coluna}] = Celula{Conteudo, m_fonte, Border, Alignment};
    if (intWidth != 0)
        m_larguras[coluna] = intWidth;
    if (intHeight != 0)
        m_alturas[linha] = intHeight;
}

void CExcelSheet::SaveSheet(const QString &strFileName)
{
    if (!m_aberta)
        return;
    lxw_workbook *livro = workbook_new(QFile::encodeName(strFileName).constData());
    if (!livro)
        return;
    lxw_worksheet *folha = workbook_add_worksheet(livro, nullptr);
    // The library counts from 0, so column 1 here is its column 0; rows shift the same way.
    for (const auto &[coluna, largura] : m_larguras)
        worksheet_set_column(folha, lxw_col_t(coluna - 1), lxw_col_t(coluna - 1), largura, nullptr);
    for (const auto &[linha, altura] : m_alturas)
        worksheet_set_row(folha, lxw_row_t(linha - 1), altura, nullptr);
    for (const auto &[pos, c] : m_celulas) {
        // One format per cell, owned by the workbook until workbook_close frees it.
        lxw_format *f = workbook_add_format(livro);
        const QByteArray nome = c.fonte.nome.toUtf8();
        format_set_font_name(f, nome.constData());
        format_set_font_size(f, c.fonte.tamanho);
        if (c.fonte.negrito)
            format_set_bold(f);
        if (c.fonte.italico)
            format_set_italic(f);
        switch (c.alinhamento) {
        case -4131: format_set_align(f, LXW_ALIGN_LEFT); break;
        case -4108: format_set_align(f, LXW_ALIGN_CENTER); break;
        case -4152: format_set_align(f, LXW_ALIGN_RIGHT); break;
        case -4130: format_set_align(f, LXW_ALIGN_JUSTIFY); break;
        default: break;
        }
        if (c.borda) {
            format_set_border(f, LXW_BORDER_THIN);
            format_set_border_color(f, LXW_COLOR_BLACK);
        }
        const lxw_row_t r = lxw_row_t(pos.first - 1);
        const lxw_col_t k = lxw_col_t(pos.second - 1);
        const QVariant &v = c.valor;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Double:
        case QMetaType::Float:
            worksheet_write_number(folha, r, k, v.toDouble(), f);
            break;
        case QMetaType::Bool:
            worksheet_write_boolean(folha, r, k, v.toBool(), f);
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            // A plain date becomes midnight of that day, and the number format set below leaves
            // the time out.
            const QDateTime d = v.toDateTime();
            lxw_datetime dt{d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                            double(d.time().second())};
            format_set_num_format(f, v.typeId() == QMetaType::QDate ? "dd-mm-yyyy" : "dd-mm-yyyy hh:mm:ss");
            worksheet_write_datetime(folha, r, k, &dt, f);
            break;
        }
        default:
            // A blank cell still carries its format, so borders show on empty cells. Text made of
            // digits stays text.
            if (v.isNull())
                worksheet_write_blank(folha, r, k, f);
            else
                worksheet_write_string(folha, r, k, v.toString().toUtf8().constData(), f);
        }
    }
    // The file is put together and written at this call, which also frees the workbook.
    workbook_close(livro);
}

void CExcelSheet::CloseSheet()
{
    m_celulas.clear();
    m_larguras.clear();
    m_alturas.clear();
    m_aberta = false;
}

void CExcelSheet::PrintSheet()
{
    throw RuntimeError(ErroNumero::PropriedadeNaoSuportada, QStringLiteral("A folha não pode ser impressa."));
}
