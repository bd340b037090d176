// The trip import's sheet reader on small workbooks made to be costly: an .xlsx of at most 1 MB
// on disk is read or refused within 1 s of CPU and 150 MB of peak memory. Each workbook is read
// by a fresh child process (this program run with "--le <file>"), whose CPU time and peak
// resident memory come from wait4; each is read three times. Three of the workbooks are the reports that started this:
// a sheet that inflates to 250 MB of blanks, five million shared texts, one cell of 200 MB;
// the others try the reader's other defences, and an ordinary 10,000-row workbook shows what
// a real file costs. A figure over its limit makes the exit code 2 once every case has run.

#include "movements/leitor_folha.h"
#include "util/locale_numerico.h"
#include "util/regionais.h"
#include "util/runtime_error.h"

#include "limites.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr double LimiteCpuS = 1.0;
constexpr double LimiteMemoriaMb = 150;
constexpr qint64 TamanhoMaximoFicheiro = 1 << 20;

// A part made of a start, many pieces and an end, written into the archive as it is
// compressed, never held whole. The pieces are `unidade` repeated, or what `variavel` makes of
// each piece's number.
struct Repetida {
    QByteArray inicio;
    QByteArray unidade;
    qint64 vezes = 0;
    QByteArray fim;
    std::function<QByteArray(qint64)> variavel = {};

    QByteArray peca(qint64 i) const { return variavel ? variavel(i) : unidade; }
    qint64 tamanho() const
    {
        qint64 t = inicio.size() + fim.size();
        if (!variavel)
            return t + unidade.size() * vezes;
        for (qint64 i = 0; i < vezes; ++i)
            t += variavel(i).size();
        return t;
    }
};

struct Leitura {
    explicit Leitura(const Repetida *p)
        : parte(p)
    {
    }
    const Repetida *parte;
    int fase = 0; // 0 start, 1 pieces, 2 end, 3 done
    qint64 indice = 0;
    QByteArray actual;
    qint64 pos = 0;

    // The next non-empty piece; false past the end.
    bool avanca()
    {
        while (fase < 3 && pos == actual.size()) {
            pos = 0;
            if (fase == 0) {
                fase = 1;
                indice = 0;
            }
            if (fase == 1 && indice < parte->vezes) {
                actual = parte->peca(indice++);
            } else if (fase == 1) {
                fase = 2;
                actual = parte->fim;
            } else {
                fase = 3;
            }
        }
        return fase < 3;
    }
};

zip_int64_t fonte(void *dados, void *destino, zip_uint64_t n, zip_source_cmd_t cmd)
{
    auto *l = static_cast<Leitura *>(dados);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        l->fase = 0;
        l->actual = l->parte->inicio;
        l->pos = 0;
        return 0;
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_FREE: delete l; return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(destino);
        zip_stat_init(st);
        st->size = zip_uint64_t(l->parte->tamanho());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: std::memset(destino, 0, 2 * sizeof(int)); return 2 * sizeof(int);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_READ: {
        auto *d = static_cast<char *>(destino);
        zip_uint64_t escritos = 0;
        while (escritos < n && l->avanca()) {
            const zip_uint64_t k = std::min<zip_uint64_t>(n - escritos, zip_uint64_t(l->actual.size() - l->pos));
            std::memcpy(d + escritos, l->actual.constData() + l->pos, k);
            escritos += k;
            l->pos += qint64(k);
        }
        return zip_int64_t(escritos);
    }
    default: return -1;
    }
}

const QByteArray CabecalhoFolha = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
const QByteArray FimFolha = "</sheetData></worksheet>";

// A workbook of one sheet, with a shared-text table when `partilhadas` has content.
bool livro(const QString &caminho, const Repetida &folha, const Repetida &partilhadas = {})
{
    int erro = 0;
    zip_t *z = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z)
        return false;
    QByteArray rels = R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)";
    if (partilhadas.tamanho() > 0)
        rels += R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
    std::vector<std::pair<const char *, Repetida>> partes = {
        {"[Content_Types].xml",
         {R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)",
          {}, 0, {}}},
        {"xl/workbook.xml",
         {R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Viagens" sheetId="1" r:id="rId1"/></sheets></workbook>)",
          {}, 0, {}}},
        {"xl/_rels/workbook.xml.rels",
         {R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
              + rels + "</Relationships>",
          {}, 0, {}}},
        {"xl/worksheets/sheet1.xml", folha}};
    if (partilhadas.tamanho() > 0)
        partes.push_back({"xl/sharedStrings.xml", partilhadas});
    // The sources read the parts in place until the archive is closed.
    for (const auto &[nome, parte] : partes) {
        zip_source_t *s = zip_source_function(z, fonte, new Leitura(&parte));
        const zip_int64_t i = s ? zip_file_add(z, nome, s, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0 || zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 9) < 0) {
            if (s && i < 0)
                zip_source_free(s);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

QByteArray vezes(const QByteArray &b, int n)
{
    QByteArray r;
    r.reserve(b.size() * n);
    for (int i = 0; i < n; ++i)
        r += b;
    return r;
}

const QByteArray CelulaNome = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Nome</t></is></c></row>)";

// 250 MB of blanks between two rows.
bool brancos(const QString &f)
{
    return livro(f, {CabecalhoFolha + CelulaNome, vezes(" ", 1000), 250000,
                     R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Rui</t></is></c></row>)" + FimFolha});
}

// Five million shared texts, of which the sheet uses one.
bool cincoMilhoesPartilhados(const QString &f)
{
    return livro(f, {CabecalhoFolha + R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)", {}, 0, FimFolha},
                 {R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)",
                  "<si><t>texto</t></si>", 5000000, "</sst>"});
}

// One cell of 200 MB.
bool celulaGrande(const QString &f)
{
    return livro(f, {CabecalhoFolha + R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)", vezes("x", 1000), 200000,
                     "</t></is></c></row>" + FimFolha});
}

// As many shared texts as cells that use them: five million of each.
bool partilhadosUsados(const QString &f)
{
    return livro(f, {CabecalhoFolha, "<row>" + vezes(R"(<c t="s"><v>0</v></c>)", 25) + "</row>", 200000, FimFolha},
                 {R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)",
                  "<si><t>texto</t></si>", 5000000, "</sst>"});
}

// 45 MB of empty cells within the format's limits: rows of 16,384 columns.
bool celulasVazias(const QString &f)
{
    return livro(f, {CabecalhoFolha, "<row>" + vezes("<c/>", 16384) + "</row>", 700, FimFolha});
}

// A row past the last the format allows.
bool linhasAMais(const QString &f)
{
    return livro(f, {CabecalhoFolha, "<row/>", 1048577, FimFolha});
}

// Rows of 26 cells of nearly 32,000 characters, each text of its own: the most text the
// import keeps of a small file.
bool textosLongos(const QString &f)
{
    const QByteArray x(31990, 'x');
    return livro(f, {CabecalhoFolha, {}, 48, FimFolha, [&x](qint64 i) {
                         QByteArray r = "<row>";
                         for (int c = 0; c < 26; ++c)
                             r += R"(<c t="inlineStr"><is><t>)" + QByteArray::number(i * 26 + c) + x + "</t></is></c>";
                         return r + "</row>";
                     }});
}

// Rows of 26 cells of one short text each, the most rows the import keeps of a small file.
bool linhasCheias(const QString &f)
{
    return livro(f, {CabecalhoFolha,
                     "<row>" + vezes(R"(<c t="inlineStr"><is><t>Lisboa</t></is></c>)", 26) + "</row>", 40000,
                     FimFolha});
}

// The ordinary import: 10,000 trips in 26 columns, as a spreadsheet program writes them.
bool normal(const QString &f)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(f).constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Viagens");
    lxw_format *data = workbook_add_format(wb);
    format_set_num_format(data, "dd/mm/yyyy");
    for (int c = 0; c < 26; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), qPrintable(QStringLiteral("Coluna %1").arg(c + 1)), nullptr);
    for (int r = 1; r <= 10000; ++r) {
        const auto texto = [&](int c, const QString &t) {
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), t.toUtf8().constData(), nullptr);
        };
        texto(0, QStringLiteral("Passageiro %1").arg(1 + r % 1000));
        texto(2, QStringLiteral("BI%1").arg(1 + r % 1000));
        texto(3, QString::number(100000000 + r % 1000));
        for (int c = 4; c < 9; ++c)
            worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r * 1.25 + c, nullptr);
        texto(9, QStringLiteral("C%1 Centro").arg(r % 100, 3, 10, QLatin1Char('0')));
        texto(10, QStringLiteral("Motivo %1").arg(1 + r % 20));
        for (int k = 0; k < 3; ++k) {
            lxw_datetime d = {2025, 1 + (r + k) % 12, 1 + (r % 25) + k, 0, 0, 0};
            worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(11 + 3 * k), &d, data);
            texto(12 + 3 * k, QStringLiteral("Zona %1").arg((r + k) % 30));
            texto(13 + 3 * k, QStringLiteral("Cidade %1").arg(1 + (r + k + 1) % 300));
        }
        texto(20, QStringLiteral("SIM"));
        texto(25, QStringLiteral("Viagem importada número %1").arg(r));
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

struct Medida {
    double cpu = 0;
    double pico = 0; // MB
    QString resultado;
    bool ok = false;
};

// Reads `caminho` in a child process of this program.
Medida mede(const QString &caminho)
{
    Medida m;
    int canal[2];
    if (pipe(canal) != 0)
        return m;
    posix_spawn_file_actions_t accoes;
    posix_spawn_file_actions_init(&accoes);
    posix_spawn_file_actions_adddup2(&accoes, canal[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&accoes, canal[0]);
    const QByteArray ficheiro = QFile::encodeName(caminho);
    const QByteArray programa = QFile::encodeName(QCoreApplication::applicationFilePath());
    char *args[] = {const_cast<char *>(programa.constData()), const_cast<char *>("--le"),
                    const_cast<char *>(ficheiro.constData()), nullptr};
    // The child's allocator asks for huge pages, as the program's does (PaginasGrandes).
    std::vector<QByteArray> ambiente;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) != 0)
            ambiente.emplace_back(*e);
    ambiente.emplace_back("GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
    std::vector<char *> env;
    for (QByteArray &e : ambiente)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, programa.constData(), &accoes, nullptr, args, env.data());
    posix_spawn_file_actions_destroy(&accoes);
    close(canal[1]);
    if (r != 0) {
        close(canal[0]);
        return m;
    }
    QByteArray saida;
    char buf[4096];
    for (ssize_t k; (k = read(canal[0], buf, sizeof buf)) > 0;)
        saida.append(buf, k);
    close(canal[0]);
    int estado = 0;
    rusage u{};
    if (wait4(pid, &estado, 0, &u) != pid || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        return m;
    m.cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    m.pico = double(u.ru_maxrss) / 1024.0;
    m.resultado = QString::fromUtf8(saida).trimmed();
    m.ok = true;
    return m;
}

QString g_pasta;

void corre(benchmark::State &state, const char *nome, bool (*faz)(const QString &), const char *espera)
{
    const QString f = g_pasta + u'/' + QString::fromLatin1(nome) + QStringLiteral(".xlsx");
    if (!QFileInfo::exists(f) && !faz(f)) {
        state.SkipWithError("could not write the workbook");
        return;
    }
    const qint64 tamanho = QFileInfo(f).size();
    if (tamanho > TamanhoMaximoFicheiro) {
        state.SkipWithError("the workbook is larger than 1 MB");
        return;
    }
    // CPU time is judged on the median run (the machine's load shows in single runs); memory on
    // the largest.
    std::vector<double> cpu;
    double pico = 0;
    QString resultado;
    for (auto _ : state) {
        const Medida m = mede(f);
        if (!m.ok) {
            state.SkipWithError("the reading process failed");
            return;
        }
        cpu.push_back(m.cpu);
        pico = std::max(pico, m.pico);
        resultado = m.resultado;
        state.SetIterationTime(m.cpu);
    }
    std::sort(cpu.begin(), cpu.end());
    const double mediana = cpu[cpu.size() / 2];
    state.counters["ficheiro_kb"] = double(tamanho) / 1024.0;
    state.counters["cpu_s"] = mediana;
    state.counters["cpu_max_s"] = cpu.back();
    state.counters["pico_mb"] = pico;
    std::fprintf(stderr, "%s (%.0f KB): %s\n", nome, double(tamanho) / 1024.0, qPrintable(resultado));
    if (!resultado.startsWith(QLatin1String(espera)))
        state.SkipWithError("the workbook was not read or refused as expected");
    Limites::programa().verifica((std::string(nome) + " CPU").c_str(), mediana, LimiteCpuS, "s");
    Limites::programa().verifica((std::string(nome) + " peak memory").c_str(), pico, LimiteMemoriaMb, "MB");
}

int leNoFilho(const char *caminho)
{
    DefRegionais::definir(DefRegionais::portugal());
    try {
        const LeitorFolha l(QFile::decodeName(caminho));
        std::printf("leu: %d linhas\n", l.ultimaLinha());
    } catch (const RuntimeError &e) {
        std::printf("recusou: %s\n", qPrintable(e.info().description));
    }
    return 0;
}

} // namespace

#define CASO(nome, faz, espera)                                                                                       \
    BENCHMARK_CAPTURE(corre, nome, #nome, faz, espera)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond)

CASO(brancos_250MB, brancos, "recusou");
CASO(cinco_milhoes_partilhados, cincoMilhoesPartilhados, "recusou");
CASO(celula_200MB, celulaGrande, "recusou");
CASO(partilhados_todos_usados, partilhadosUsados, "recusou");
CASO(celulas_vazias_45MB, celulasVazias, "leu");
CASO(linhas_a_mais, linhasAMais, "recusou");
CASO(linhas_cheias, linhasCheias, "leu");
CASO(textos_longos_distintos, textosLongos, "leu");
CASO(normal_10000_linhas, normal, "leu");

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--le") == 0)
        return leNoFilho(argv[2]);
    QCoreApplication app(argc, argv);
    FixaLocaleNumerico();
    // ZELVANI_PASTA_FOLHAS keeps the workbooks in a folder of one's choice, to look at them.
    QTemporaryDir pasta;
    g_pasta = qEnvironmentVariable("ZELVANI_PASTA_FOLHAS", pasta.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return Limites::programa().resultado();
}
