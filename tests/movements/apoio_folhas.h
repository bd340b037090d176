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

// A compound-file container holding `fluxos` (name, content) at the root: 512-byte sectors,
// the FAT first, then one directory sector (at most three streams), then each stream, padded
// to 4096 bytes so that no mini stream is needed.
inline QByteArray contentorOle(const QList<QPair<QString, QByteArray>> &fluxos)
{
    const auto u32 = [](QByteArray &b, qsizetype pos, quint32 v) { qToLittleEndian(v, b.data() + pos); };
    const auto u16 = [](QByteArray &b, qsizetype pos, quint16 v) { qToLittleEndian(v, b.data() + pos); };
    constexpr quint32 Fim = 0xFFFFFFFE, Livre = 0xFFFFFFFF, Nenhum = 0xFFFFFFFF;
    QByteArray dados;
    QList<quint32> tamanhos, sectores;
    for (const auto &f : fluxos) {
        QByteArray d = f.second + QByteArray(std::max<qsizetype>(0, 4096 - f.second.size()), '\0');
        tamanhos << quint32(d.size());
        d += QByteArray((512 - d.size() % 512) % 512, '\0');
        sectores << quint32(d.size() / 512);
        dados += d;
    }
    const auto total = quint32(dados.size() / 512) + 1;
    quint32 sectoresFat = 1;
    while (sectoresFat * 128 < sectoresFat + total)
        ++sectoresFat;

    QByteArray cab(512, '\0');
    cab.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    u16(cab, 24, 0x3E);
    u16(cab, 26, 3);
    u16(cab, 28, 0xFFFE);
    u16(cab, 30, 9);
    u16(cab, 32, 6);
    u32(cab, 44, sectoresFat);
    u32(cab, 48, sectoresFat); // the directory, after the FAT
    u32(cab, 56, 4096);        // mini stream cut-off
    u32(cab, 60, Fim);         // no mini FAT
    u32(cab, 68, Fim);         // no DIFAT sectors
    for (quint32 i = 0; i < 109; ++i)
        u32(cab, 76 + 4 * i, i < sectoresFat ? i : Livre);

    QByteArray fat(int(sectoresFat) * 512, '\xFF');
    for (quint32 s = 0; s < sectoresFat; ++s)
        u32(fat, 4 * s, 0xFFFFFFFD);
    u32(fat, 4 * sectoresFat, Fim);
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
    quint32 s = sectoresFat + 1;
    for (int i = 0; i < fluxos.size(); ++i) {
        entrada(i + 1, fluxos.at(i).first, 2, i + 1 < fluxos.size() ? quint32(i + 2) : Nenhum, Nenhum, s,
                tamanhos.at(i));
        for (quint32 k = 0; k < sectores.at(i); ++k, ++s)
            u32(fat, 4 * s, k + 1 < sectores.at(i) ? s + 1 : Fim);
    }
    return cab + fat + dir + dados;
}

// The form a password-protected workbook of the newer format takes on disk.
inline QByteArray contentorCifrado()
{
    return contentorOle({{QStringLiteral("EncryptionInfo"), QByteArray(4096, '\x11')},
                         {QStringLiteral("EncryptedPackage"), QByteArray(4096, '\x22')}});
}

// BIFF records, to write workbook streams by hand.
namespace biff {

inline QByteArray u16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray f64(double v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray registo(quint16 tipo, const QByteArray &dados) { return u16(tipo) + u16(quint16(dados.size())) + dados; }
inline QByteArray celula(quint16 tipo, quint16 linha, quint16 coluna, quint16 xf, const QByteArray &resto)
{
    return registo(tipo, u16(linha) + u16(coluna) + u16(xf) + resto);
}
inline QByteArray numero(quint16 l, quint16 c, quint16 xf, double v) { return celula(0x0203, l, c, xf, f64(v)); }
// A BIFF8 string: 16-bit length, flags (1: two bytes a character), characters.
inline QByteArray texto8(const QString &t)
{
    QByteArray b = u16(quint16(t.size())) + char(1);
    for (const QChar c : t)
        b += u16(c.unicode());
    return b;
}
inline QByteArray xf(quint16 formato, bool biff8 = true) { return registo(0x00E0, u16(0) + u16(formato) + QByteArray(biff8 ? 16 : 12, '\0')); }
inline QByteArray dimensoes8(quint32 linhas, quint16 colunas)
{
    return registo(0x0200, u32(0) + u32(linhas) + u16(0) + u16(colunas) + u16(0));
}

// A workbook stream: the globals (between the first BOF and the sheet list), then one sheet
// holding `folha` (between its BOF and EOF).
inline QByteArray fluxo(const QByteArray &globais, const QByteArray &folha, bool biff8 = true)
{
    const auto bof = [biff8](quint16 tipo) {
        return registo(0x0809, u16(biff8 ? 0x0600 : 0x0500) + u16(tipo) + QByteArray(biff8 ? 12 : 4, '\0'));
    };
    const QByteArray inicio = bof(0x0005) + globais;
    const QByteArray nome = biff8 ? QByteArray("\x01\x00F", 3) : QByteArray("\x01F", 2);
    const auto folhaEm = quint32(inicio.size() + 4 + 6 + nome.size() + 4);
    return inicio + registo(0x0085, u32(folhaEm) + u16(0) + nome) + registo(0x000A, {}) + bof(0x0010) + folha
           + registo(0x000A, {});
}

} // namespace biff

inline bool grava(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(conteudo) == conteudo.size();
}

} // namespace apoio_folhas
