// The files other programs read are the same under any locale of the workstation: a cost report's
// spreadsheet (read back by openpyxl, every amount to the cent and the total), its PDF's text
// (pdftotext) and a table copy restored under the other locale. Each is written by a child of this
// program, started as the program starts, with LC_ALL set per row.
#include "apoio_listagens.h"
#include "backup/apoio_transferencia.h"
#include "report/apoio_pdf.h"
#include "support/fixed_clock.h"
#include "support/linhas_sql.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "util/locale_numerico.h"

#include "backup/cimport_export_xml.h"
#include "report/exporta_folha.h"
#include "report/registo_itens.h"
#include "reports/custos_viagens_centro.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <iostream>

namespace {

constexpr char ModoEscreve[] = "--escreve-ficheiros";
constexpr char ModoRepoe[] = "--repoe-copia";

const QString Registo = QStringLiteral("registo.xml");
const QString Folha = QStringLiteral("custos.xlsx");
const QString Pdf = QStringLiteral("custos.pdf");
const QString Copia = QStringLiteral("copia.zip");

// The login values of the program's session on the test cluster's database `nome`, from which
// the transfers open their own connections, and the company the report names.
void defineSessao(const QString &nome)
{
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = c.superuser;
    l.PasswordActual.clear();
    l.BaseDadosActual = nome;
    l.NomeMaquina = QStringLiteral("POSTO1");
    DadosEmpresa::actual().EmpresaNome = QStringLiteral("Ostrel, Ldª"); // as apoio_listagens::baseDados
}

// The child's shared connection.
QSqlDatabase entra(const QString &nome)
{
    defineSessao(nome);
    return TestCluster::get().superuserConnection(LigacaoGeral, nome);
}

// A run's own working folder inside `pasta`.
QString pastaTrabalho(const QString &pasta, const QString &nome)
{
    QDir(pasta).mkpath(nome);
    return QDir(pasta).filePath(nome);
}

// Into `pasta`: the report's log, its spreadsheet and PDF, and a copy of the tables. Blank when
// all went well, else what failed.
QString escreveFicheiros(const QSqlDatabase &db, const QString &pasta)
{
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    FixedClock relogio(QDate(2026, 4, 2), QTime(9, 30, 5));
    CustosViagensCentro::Filtros f;
    f.categorias = {true, true, false, false, false, false, true}; // plane, hotel, other
    f.centros = apoio_listagens::condicaoCentros(CustosViagensCentro::ColunaCentros,
                                                 {QStringLiteral("00001"), QStringLiteral("00002")});
    CustosViagensCentroListagem l(db, f, QString());
    const QDir destino(pasta);
    apoio_listagens::Corrida c;
    SaidaListagem saida = c.saida();
    bool registado = false;
    saida.mostra = [&, mostra = saida.mostra](cPrinter &p) {
        QFile registo(destino.filePath(Registo));
        registado = registo.open(QIODevice::WriteOnly) && RegistoItens::escreveXml(p.registo().itens(), registo);
        mostra(p);
    };
    if (correListagem(l, saida) != FimListagem::Mostrada || !registado)
        return QStringLiteral("listagem");
    if (!QFile::copy(c.pdf(), destino.filePath(Pdf)))
        return QStringLiteral("pdf");
    ExportaFolha folha;
    folha.Converte(destino.filePath(Registo), destino.filePath(Folha));
    if (folha.LastErrorNum() != 0)
        return QStringLiteral("folha: ") + folha.LastErrorMessage();
    CImportExportXML copia;
    apoio_backup::configura(copia, destino.filePath(Copia), pastaTrabalho(pasta, QStringLiteral("copia")));
    const auto r = copia.ExportDataBin(false);
    return r.feito ? QString() : QStringLiteral("cópia: ") + r.erro;
}

int filhoEscreve(const QString &base, const QString &pasta)
{
    QSqlDatabase db = entra(base);
    if (!db.open()) {
        std::cerr << "sem ligação" << std::endl;
        return 1;
    }
    const QString erro = escreveFicheiros(db, pasta);
    std::cerr << qPrintable(erro);
    return erro.isEmpty() ? 0 : 1;
}

int filhoRepoe(const QString &base, const QString &pasta)
{
    QSqlDatabase db = entra(base);
    if (!db.open()) {
        std::cerr << "sem ligação" << std::endl;
        return 1;
    }
    RecordingPrompter prompter;
    CImportExportXML reposicao;
    const QDir d(pasta);
    apoio_backup::configura(reposicao, d.filePath(Copia), pastaTrabalho(pasta, QStringLiteral("reposicao")));
    const auto r = reposicao.ImportDataBin(false);
    std::cerr << qPrintable(r.erro);
    return r.feito && prompter.calls.isEmpty() ? 0 : 1;
}

// This program again in `modo`, under `locale`; its standard error when it fails.
QString corre(const char *modo, const QStringList &argumentos, const QString &locale)
{
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("LC_ALL"), locale);
    p.setProcessEnvironment(ambiente);
    p.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(modo)} + argumentos);
    if (!p.waitForFinished(180000))
        return QStringLiteral("o processo filho não terminou");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("falhou (%1): %2").arg(p.exitCode()).arg(QString::fromUtf8(p.readAllStandardError()));
    return QString();
}

// The workbook as openpyxl reads it: each row's numbers in cents ("r5: 9620 7215 16835"), the
// columns' widths and the page margins. The reader refuses a number it cannot parse.
QStringList leFolha(const QString &caminho, QString &erro)
{
    static const char *const programa = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows():
    numeros = [c.value for c in row if type(c.value) in (int, float)]
    for v in numeros:
        if abs(v * 100 - round(v * 100)) > 1e-6:
            sys.exit("not to the cent: %r" % v)
    if numeros:
        print("r%d: %s" % (row[0].row, " ".join(str(round(v * 100)) for v in numeros)))
for k, d in sorted(ws.column_dimensions.items()):
    print("largura %s: %r" % (k, d.width))
m = ws.page_margins
print("margens: %r %r %r %r" % (m.left, m.right, m.top, m.bottom))
)";
    QProcess p;
    // Debian's own Python, where python3-openpyxl is installed (scripts/deps.sh).
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(programa), caminho});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        erro = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// What a copy holds of the trips and their cost-centre shares, amounts exact.
QStringList viagens(const QSqlDatabase &db)
{
    return apoio::linhas(db, QStringLiteral("SELECT idprocesso, data, custo_aviao, custo_hotel, custo_outros "
                                            "FROM movviagens ORDER BY idprocesso"),
                         QSql::HighPrecision)
           + apoio::linhas(db, QStringLiteral("SELECT idprocesso, centrocusto, ano, mes, peso, valor "
                                              "FROM movviagens_ccustos ORDER BY idprocesso, centrocusto"),
                           QSql::HighPrecision);
}

} // namespace

class TstNumerosOutrosProgramas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mesmosFicheiros_data();
    void mesmosFicheiros();

private:
    std::unique_ptr<TestDatabase> m_bd;
    QTemporaryDir m_referencia;
    QStringList m_folhaReferencia;
    QString m_pdfReferencia;
};

// Centre 00001: 96,20 by plane and 72,15 of hotel (168,35); centre 00002: 300,00 by plane and
// 155,35 of other costs (455,35); 623,70 in all. A trip outside both, with four decimals and a
// negative amount, goes only into the copy.
void TstNumerosOutrosProgramas::initTestCase()
{
    m_bd = apoio_listagens::baseDados(QStringLiteral("numeros"));
    for (const char *sql :
         {"INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('00001', 'Administração'), "
          "('00002', 'Vendas'), ('00003', 'Fábrica')",
          "INSERT INTO movviagens (idprocesso, data, custo_aviao, custo_hotel, custo_outros) VALUES "
          "('VA', '2026-03-10', 96.20, 72.15, NULL), ('VB', '2026-03-20', 300.00, NULL, 155.35), "
          "('VC', '2026-03-21', 0.0001, 1234.5678, -0.5)",
          "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) VALUES "
          "('VA', '00001', '2026', '03', 100, 168.35), ('VB', '00002', '2026', '03', 100, 455.35), "
          "('VC', '00003', '2026', '03', 12.5, 0.0001)"})
        m_bd->exec(QString::fromUtf8(sql));
    defineSessao(m_bd->name());
    // The same files written by this process, which started as the program does.
    const QString erro = escreveFicheiros(m_bd->connection(), m_referencia.path());
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    QString falha;
    m_folhaReferencia = leFolha(QDir(m_referencia.path()).filePath(Folha), falha);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    m_pdfReferencia = apoio::pdftotext(QDir(m_referencia.path()).filePath(Pdf));
}

void TstNumerosOutrosProgramas::mesmosFicheiros_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("outro"); // the restore's
    QTest::newRow("pt_PT.UTF-8") << "pt_PT.UTF-8" << "C.UTF-8";
    QTest::newRow("C.UTF-8") << "C.UTF-8" << "pt_PT.UTF-8";
}

void TstNumerosOutrosProgramas::mesmosFicheiros()
{
    QFETCH(QString, locale);
    QFETCH(QString, outro);
    QTemporaryDir pasta;
    const QDir d(pasta.path());
    const QString escrita = corre(ModoEscreve, {m_bd->name(), pasta.path()}, locale);
    QVERIFY2(escrita.isEmpty(), qPrintable(escrita));

    QString erro;
    const QStringList folha = leFolha(d.filePath(Folha), erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    const QStringList numeros = folha.filter(QRegularExpression(QStringLiteral("^r\\d+: ")));
    QCOMPARE(numeros.size(), 3);
    QCOMPARE(numeros[0].section(u' ', 1, -1), QStringLiteral("9620 7215 16835"));
    QCOMPARE(numeros[1].section(u' ', 1, -1), QStringLiteral("30000 15535 45535"));
    QCOMPARE(numeros[2].section(u' ', 1, -1), QStringLiteral("62370"));
    QCOMPARE(folha, m_folhaReferencia);

    const QString texto = apoio::pdftotext(d.filePath(Pdf));
    for (const char *t : {"96,20", "72,15", "168,35", "300,00", "155,35", "455,35", "623,70"})
        QVERIFY2(texto.contains(QString::fromLatin1(t)), t);
    QCOMPARE(texto, m_pdfReferencia);

    // Written under this row's locale, restored under the other.
    const QStringList antes = viagens(m_bd->connection());
    m_bd->exec(QStringLiteral("DELETE FROM movviagens_ccustos"));
    m_bd->exec(QStringLiteral("DELETE FROM movviagens"));
    const QString reposicao = corre(ModoRepoe, {m_bd->name(), pasta.path()}, outro);
    QVERIFY2(reposicao.isEmpty(), qPrintable(reposicao));
    QCOMPARE(viagens(m_bd->connection()), antes);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    if (argc == 4 && qstrcmp(argv[1], ModoEscreve) == 0)
        return filhoEscreve(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && qstrcmp(argv[1], ModoRepoe) == 0)
        return filhoRepoe(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TstNumerosOutrosProgramas tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_numeros_outros_programas.moc"
