#pragma once
// What the file-reader fuzz targets share: a failed check aborts (libFuzzer keeps the input),
// inputs reach the readers as files in a private folder, and archives are built in memory.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <zip.h>

namespace fuzz {

// The failed check's place is printed, as an abort's stack loses it in an inlined caller.
// (std::source_location needs a newer compiler than the fuzz build's clang.)
inline void exige(bool condicao, const char *ficheiro = __builtin_FILE(), int linha = __builtin_LINE())
{
    if (!condicao) {
        std::fprintf(stderr, "check failed: %s:%d\n", ficheiro, linha);
        std::abort();
    }
}

// The steps of the program the inputs reached, by name: the regression run of the seeds
// fails when one that a target names was never reached (libFuzzer itself never asks).
inline QSet<QString> &alcancados()
{
    static QSet<QString> passos;
    return passos;
}

inline void alcancou(const char *passo) { alcancados().insert(QString::fromLatin1(passo)); }

inline QByteArray bytes(const std::uint8_t *dados, std::size_t tamanho)
{
    return QByteArray(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
}

// A path in the process's own temporary folder, rewritten by every input.
inline QString ficheiro(const QString &nome)
{
    static QTemporaryDir pasta;
    return pasta.filePath(nome);
}

inline QString escreve(const QString &nome, const QByteArray &conteudo)
{
    const QString caminho = ficheiro(nome);
    QFile f(caminho);
    exige(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    exige(f.write(conteudo) == conteudo.size());
    return caminho;
}

// The input cut at each line "~~\n" (a last piece runs to the end).
inline QList<QByteArray> pedacos(const QByteArray &dados)
{
    QList<QByteArray> r;
    qsizetype inicio = 0;
    for (;;) {
        const qsizetype corte = dados.indexOf("\n~~\n", inicio);
        if (corte < 0)
            break;
        r << dados.mid(inicio, corte - inicio);
        inicio = corte + 4;
    }
    r << dados.mid(inicio);
    return r;
}

// A zip archive of these members, stored or deflated, built with libzip in memory.
inline QByteArray arquivo(const QList<std::pair<QString, QByteArray>> &membros, bool comprime)
{
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t *origem = zip_source_buffer_create(nullptr, 0, 0, &erro);
    exige(origem != nullptr);
    zip_source_keep(origem);
    zip_t *z = zip_open_from_source(origem, ZIP_TRUNCATE, &erro);
    exige(z != nullptr);
    for (const auto &[nome, conteudo] : membros) {
        zip_source_t *m = zip_source_buffer(z, conteudo.constData(), zip_uint64_t(conteudo.size()), 0);
        exige(m != nullptr);
        const zip_int64_t i = zip_file_add(z, nome.toUtf8().constData(), m, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (i < 0) {
            zip_source_free(m);
            continue;
        }
        zip_set_file_compression(z, zip_uint64_t(i), comprime ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
    }
    exige(zip_close(z) == 0);
    QByteArray r;
    zip_stat_t st;
    exige(zip_source_stat(origem, &st) == 0 && zip_source_open(origem) == 0);
    r.resize(qsizetype(st.size));
    exige(zip_source_read(origem, r.data(), st.size) == zip_int64_t(st.size));
    zip_source_close(origem);
    zip_source_free(origem);
    zip_error_fini(&erro);
    return r;
}

} // namespace fuzz
