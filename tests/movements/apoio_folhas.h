#pragma once
// Workbooks written by the tests themselves: .xlsx through libxlsxwriter or as hand-built
// archives (parts given as texts), .xls through python3-xlwt, and an encrypted container.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QtEndian>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace apoio_folhas {

// A workbook with one sheet "Folha1" that `escreve` fills.
inline bool xlsx(const QString &caminho, const std::function<void(lxw_workbook *, lxw_worksheet *)> &escreve)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(caminho).constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Folha1");
    escreve(wb, ws);
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Rows of texts from row 1 (a null QString leaves the cell out).
inline bool xlsxTextos(const QString &caminho, const QList<QStringList> &linhas)
{
    return xlsx(caminho, [&](lxw_workbook *, lxw_worksheet *ws) {
        for (int r = 0; r < linhas.size(); ++r)
            for (int c = 0; c < linhas.at(r).size(); ++c)
                if (!linhas.at(r).at(c).isNull())
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), linhas.at(r).at(c).toUtf8().constData(),
                                           nullptr);
    });
}

// An archive holding exactly the parts given (name, content).
inline bool arquivo(const QString &caminho, const QList<QPair<QString, QByteArray>> &partes)
{
    QFile::remove(caminho);
    int erro = 0;
    zip_t *z = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z)
        return false;
    for (const auto &p : partes) {
        // The archive frees the copy once it is written.
        void *copia = malloc(size_t(std::max<qsizetype>(p.second.size(), 1)));
        std::memcpy(copia, p.second.constData(), size_t(p.second.size()));
        zip_source_t *s = zip_source_buffer(z, copia, zip_uint64_t(p.second.size()), 1);
        if (!s) {
            free(copia);
            zip_discard(z);
            return false;
        }
        if (zip_file_add(z, p.first.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

inline const QByteArray TiposConteudo = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";

inline QByteArray relacoesLivro(const QByteArray &relacoes)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           + relacoes + "</Relationships>";
}

inline QByteArray relacao(const char *id, const char *tipo, const char *alvo)
{
    return QByteArray("<Relationship Id=\"") + id
           + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + tipo
           + "\" Target=\"" + alvo + "\"/>";
}

inline QByteArray livro(const QByteArray &folhas, const QByteArray &pr = {})
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
           + pr + "<sheets>" + folhas + "</sheets></workbook>";
}

inline QByteArray folha(const QByteArray &dados)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
           + dados + "</sheetData></worksheet>";
}

// The smallest workbook around one sheet's data (sheet at xl/worksheets/sheet1.xml), with
// optional styles, shared strings and workbook properties.
inline bool xlsxManual(const QString &caminho, const QByteArray &dadosFolha, const QByteArray &estilos = {},
                       const QByteArray &partilhadas = {}, const QByteArray &propriedades = {})
{
    QByteArray rels = relacao("rId1", "worksheet", "worksheets/sheet1.xml");
    QList<QPair<QString, QByteArray>> partes = {
        {QStringLiteral("[Content_Types].xml"), TiposConteudo},
        {QStringLiteral("xl/workbook.xml"), livro(R"(<sheet name="F" sheetId="1" r:id="rId1"/>)", propriedades)},
        {QStringLiteral("xl/worksheets/sheet1.xml"), folha(dadosFolha)}};
    if (!estilos.isEmpty()) {
        rels += relacao("rId2", "styles", "styles.xml");
        partes << qMakePair(QStringLiteral("xl/styles.xml"),
                            QByteArray(R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)")
                                + estilos + "</styleSheet>");
    }
    if (!partilhadas.isEmpty()) {
        rels += relacao("rId3", "sharedStrings", "sharedStrings.xml");
        partes << qMakePair(QStringLiteral("xl/sharedStrings.xml"),
                            QByteArray(R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)")
                                + partilhadas + "</sst>");
    }
    partes << qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"), relacoesLivro(rels));
    return arquivo(caminho, partes);
}

// An .xls written by python3-xlwt: `corpo` is Python run with `xlwt`, `datetime` imported and
// `wb` the workbook, saved to the path afterwards.
inline bool xls(const QString &caminho, const QString &corpo)
{
    const QString programa = QStringLiteral("import sys, datetime, xlwt\n"
                                            "wb = xlwt.Workbook(encoding='utf-8')\n")
                             + corpo + QStringLiteral("\nwb.save(sys.argv[1])\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), programa, caminho});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("xlwt: %s", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A compound-file container holding only the two streams of an encrypted workbook (the form a
// password-protected workbook takes on disk): 512-byte sectors, one FAT sector, one directory
// sector, 4096 bytes per stream so that no mini stream is needed.
inline QByteArray contentorCifrado()
{
    const auto u32 = [](QByteArray &b, int pos, quint32 v) { qToLittleEndian(v, b.data() + pos); };
    const auto u16 = [](QByteArray &b, int pos, quint16 v) { qToLittleEndian(v, b.data() + pos); };
    constexpr quint32 Fim = 0xFFFFFFFE, Livre = 0xFFFFFFFF, Nenhum = 0xFFFFFFFF;
    QByteArray cab(512, '\0');
    cab.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    u16(cab, 24, 0x3E);
    u16(cab, 26, 3);
    u16(cab, 28, 0xFFFE);
    u16(cab, 30, 9);
    u16(cab, 32, 6);
    u32(cab, 44, 1);     // FAT sectors
    u32(cab, 48, 1);     // first directory sector
    u32(cab, 56, 4096);  // mini stream cut-off
    u32(cab, 60, Fim);   // no mini FAT
    u32(cab, 68, Fim);   // no DIFAT sectors
    u32(cab, 76, 0);     // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        u32(cab, 76 + 4 * i, Livre);

    QByteArray fat(512, '\xFF');
    u32(fat, 0, 0xFFFFFFFD);
    u32(fat, 4, Fim);
    for (quint32 s = 2; s < 18; ++s)
        u32(fat, int(4 * s), (s == 9 || s == 17) ? Fim : s + 1);

    QByteArray dir(512, '\0');
    const auto entrada = [&](int i, const QString &nome, quint8 tipo, quint32 direita, quint32 filho, quint32 inicio,
                             quint32 tamanho) {
        const int b = i * 128;
        for (int k = 0; k < nome.size(); ++k)
            u16(dir, b + 2 * k, nome.at(k).unicode());
        u16(dir, b + 64, quint16(nome.isEmpty() ? 0 : 2 * (nome.size() + 1)));
        dir[b + 66] = char(tipo);
        dir[b + 67] = 1;
        u32(dir, b + 68, Nenhum);
        u32(dir, b + 72, direita);
        u32(dir, b + 76, filho);
        u32(dir, b + 116, inicio);
        u32(dir, b + 120, tamanho);
    };
    entrada(0, QStringLiteral("Root Entry"), 5, Nenhum, 1, Fim, 0);
    entrada(1, QStringLiteral("EncryptionInfo"), 2, 2, Nenhum, 2, 4096);
    entrada(2, QStringLiteral("EncryptedPackage"), 2, Nenhum, Nenhum, 10, 4096);
    entrada(3, QString(), 0, Nenhum, Nenhum, 0, 0);
    return cab + fat + dir + QByteArray(4096, '\x11') + QByteArray(4096, '\x22');
}

inline bool grava(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(conteudo) == conteudo.size();
}

} // namespace apoio_folhas
