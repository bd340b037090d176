#include "apoio_backup.h"
#include "app/apoio_base_empresa.h"
#include "backup/cimport_export_xml.h"
#include "services/zip_archive.h"
#include "support/avisos_servidor.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "transferencia/ficheiro_tabela_dat.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QStringList Semeadas{"TabAgencias", "MovViagens", "LogSegurancas", "TabUtilizadores", "MovDocumentosBin"};

void semeia(const TestDatabase &bd)
{
    bd.exec("INSERT INTO tabagencias (agencia, designacao, contacto, email) VALUES "
            "('A1', 'caixa d''água', NULL, 'a@x.pt'), ('A2', 'Hotel Łódź €', '', NULL), ('A3', NULL, 'x\\ty', 'b')");
    bd.exec("INSERT INTO movviagens (idprocesso, data, custo_aviao, custo_total, observacoes) VALUES "
            "('P1', '2020-01-02', 1234.5, -0.0001, E'linha\\nquebra'), ('P2', NULL, NULL, 922337203685477.5807, NULL)");
    bd.exec("INSERT INTO logsegurancas (datasys, utilizador, accao, posto, destino, sucesso) VALUES "
            "('2008-03-01 14:05:09', 'ana', 1, 'P', '/c/x.zip', 1), (NULL, NULL, NULL, NULL, NULL, NULL)");
    bd.exec("INSERT INTO tabutilizadores (utilizador, wmenu_backcolor) VALUES ('ana', 16777215), ('rui', NULL)");
    bd.exec("INSERT INTO movdocumentosbin (idprocesso, documento) VALUES ('P1', '\\x00ff10'::bytea), ('P2', ''::bytea), "
            "('P3', NULL)");
}

QMap<QString, QStringList> fotografia(const QSqlDatabase &db)
{
    QMap<QString, QStringList> r;
    for (const QString &t : Semeadas)
        r[t] = apoio_backup::conteudo(db, t);
    return r;
}

void configura(CImportExportXML &x, const QString &zip, const QString &pasta)
{
    const EstadoLogin &l = EstadoLogin::actual();
    x.setSQLServer(l.ServidorActual);
    x.setSQLDataBase(l.BaseDadosActual);
    x.setSQLuID(l.UtilizadorActual);
    x.setSQLPassword(l.PasswordActual);
    x.setXMLPrefixFileName("Zelvani");
    x.setZipCompressionFactor(7);
    x.setEventRespondOcur(10);
    x.setZipFilename(zip);
    x.setPastaTrabalho(pasta);
}

// A copy of `zip` whose member `membro` is replaced by `conteudo`.
void substituiMembro(const QString &zip, const QString &membro, const QByteArray &conteudo)
{
    QTemporaryDir pasta;
    const auto x = ZipArchive::extract(zip, "*.*", pasta.path());
    QVERIFY(x.ok);
    QFile f(pasta.filePath(membro));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
    f.close();
    QStringList ficheiros;
    for (const QString &c : x.ficheiros)
        ficheiros << c;
    if (!ficheiros.contains(pasta.filePath(membro)))
        ficheiros << pasta.filePath(membro);
    QVERIFY(ZipArchive::pack(zip, ficheiros, 0).ok);
}

// A data file's header: the column count, then name, type and length of each column.
QByteArray cabecalhoDat(const QList<std::pair<QByteArray, int>> &colunas)
{
    auto txt = [](const QByteArray &t) { return QByteArray(1, char(t.size())) + QByteArray(1, 0) + t; };
    QByteArray b = QByteArray(1, char(colunas.size())) + QByteArray(1, 0);
    for (const auto &[nome, tamanho] : colunas)
        b += txt(nome) + txt("varchar") + QByteArray(1, char(tamanho)) + QByteArray(3, 0);
    return b;
}

// A table's rows as rowset XML with the given columns (all text).
QByteArray tabelaXml(const QStringList &colunas, const QStringList &linhas)
{
    QByteArray b = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                   "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                   "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                   "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>";
    int n = 0;
    for (const QString &c : colunas)
        b += QStringLiteral("<s:AttributeType name='%1' rs:number='%2'><s:datatype dt:type='string'/></s:AttributeType>")
                 .arg(c)
                 .arg(++n)
                 .toUtf8();
    b += "</s:ElementType></s:Schema><rs:data>";
    for (const QString &l : linhas)
        b += "<z:row " + l.toUtf8() + "/>";
    return b + "</rs:data></xml>";
}

QStringList estruturaDe(const QSqlDatabase &db)
{
    return apoio::linhas(db, "SELECT c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod) "
                             "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid WHERE c.relkind = 'r' "
                             "AND c.relnamespace = 'public'::regnamespace AND a.attnum > 0 AND NOT a.attisdropped "
                             "ORDER BY 1");
}

} // namespace

class TstTransferencia : public QObject {
    Q_OBJECT
private slots:
    void init();
    void propriedades();
    void exclusoes_data();
    void exclusoes();
    void copiaApagaRepoe();
    void reposicaoSemAvisosDoServidor();
    void falhaAMeioDeixaTudo_data();
    void falhaAMeioDeixaTudo();
    void alargaEAcrescentaColunas();
    void cabecalhoRecusado_data();
    void cabecalhoRecusado();
    void cabecalhoXmlRecusado_data();
    void cabecalhoXmlRecusado();
    void tabelasEmFalta();
    void ligacaoRecusada();
    void xmlIdaEVolta();

private:
    std::unique_ptr<TestDatabase> m_bd;
    QTemporaryDir m_pasta;
};

void TstTransferencia::init()
{
    m_bd.reset();
    m_bd = apoio_backup::baseDados("transfer");
    semeia(*m_bd);
}

void TstTransferencia::propriedades()
{
    CImportExportXML x;
    QCOMPARE(x.EventRespondOcur(), 1);
    QCOMPARE(x.ZipCompressionFactor(), qint16(0));
    QCOMPARE(x.SQLAuthType(), QStringLiteral("SQL"));
    x.setZipCompressionFactor(-3);
    QCOMPARE(x.ZipCompressionFactor(), qint16(0));
    x.setZipCompressionFactor(12);
    QCOMPARE(x.ZipCompressionFactor(), qint16(9));
    QCOMPARE(CImportExportXML::SplitList("lock, TabAgencias ,"), QStringList({"lock", "TabAgencias", ""}));
}

void TstTransferencia::exclusoes_data()
{
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<bool>("naCopia");
    QTest::addColumn<bool>("naReposicao");
    QTest::newRow("nome inteiro") << "lock,TabAgencias," << "tabagencias" << true << true;
    QTest::newRow("prefixo não basta") << "Lock,MovViagens," << "MovViagens_CCustos" << false << false;
    QTest::newRow("MovDocumentos não leva Bin") << "Lock,MovDocumentos," << "MovDocumentosBin" << false << false;
    QTest::newRow("LOCK em qualquer caixa") << "" << "Locker" << true << true;
    QTest::newRow("último sem vírgula") << "lock,TabHoteis" << "TabHoteis" << false << true;
    QTest::newRow("dtproperties") << "" << "DtProperties" << false << true;
    QTest::newRow("entrada em branco") << "Lock,,  ," << "TabHoteis" << false << false;
}

void TstTransferencia::exclusoes()
{
    QFETCH(QString, lista);
    QFETCH(QString, tabela);
    QFETCH(bool, naCopia);
    QFETCH(bool, naReposicao);
    QCOMPARE(CImportExportXML::excluidaNaCopia(lista, tabela), naCopia);
    QCOMPARE(CImportExportXML::excluidaNaReposicao(CImportExportXML::SplitList(lista), tabela), naReposicao);
}

void TstTransferencia::copiaApagaRepoe()
{
    const auto antes = fotografia(m_bd->connection());
    QTemporaryDir run;
    const QString zip = m_pasta.filePath("ExportaZelvani.zip");
    QFile::remove(zip);
    CImportExportXML copia;
    configura(copia, zip, run.path());
    copia.setStripExcludeTables("lock,TabHoteis,");
    QSignalSpy estados(&copia, &CImportExportXML::AccaoActual);
    const auto r = copia.ExportDataBin(false);
    QVERIFY2(r.feito, qPrintable(r.erro));
    QStringList textos;
    for (const auto &a : estados)
        textos << a.at(0).toString();
    QCOMPARE(textos.mid(0, 3), QStringList({"Abrindo Conecção com o Servidor!", "Abrindo as Tabelas Existentes!",
                                             "Abrindo as Tabelas Existentes!"}));
    QVERIFY(textos.contains("Copiando Tabela (TabAgencias) registo 3"));
    QVERIFY(textos.contains("Copiando Tabela (TabViaturas) registo 0"));
    QCOMPARE(textos.mid(textos.size() - 2), QStringList({"Compactando Dados !", "Exportação Terminada !"}));

    QTemporaryDir membros;
    const auto lista = ZipArchive::extract(zip, "*.*", membros.path());
    QVERIFY(lista.ok);
    QStringList nomes;
    for (const QString &f : lista.ficheiros)
        nomes << QFileInfo(f).fileName();
    QVERIFY(nomes.contains("ZelvaniTabAgencias.dat"));
    QVERIFY(!nomes.contains("ZelvaniTabHoteis.dat"));
    QVERIFY(!nomes.contains("ZelvaniLocker.dat"));
    QVERIFY(std::is_sorted(nomes.cbegin(), nomes.cend(),
                           [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));

    for (const QString &t : Semeadas)
        m_bd->exec("DELETE FROM " + t);
    m_bd->exec("INSERT INTO tabhoteis (hotel) VALUES ('H1')");

    RecordingPrompter prompter;
    CImportExportXML reposicao;
    configura(reposicao, zip, run.path());
    reposicao.setStripExcludeTables("Lock,");
    const auto i = reposicao.ImportDataBin(true, false);
    QVERIFY2(i.feito, qPrintable(i.erro));
    QCOMPARE(fotografia(m_bd->connection()), antes);
    // The table the copy left out keeps its rows and is named.
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT hotel FROM tabhoteis"), QStringList{"H1"});
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("\rNos dados importados não consta a tabela TabHoteis"));
}

// On a company database, its owner role's, the program's session works as the group, which owns
// no table: the restore gathers the statistics all the same and the server warns of nothing.
void TstTransferencia::reposicaoSemAvisosDoServidor()
{
    const apoio::BaseEmpresa empresa(QStringLiteral("transfer_avisos"));
    {
        QSqlDatabase db = TestCluster::get().superuserConnection(QStringLiteral("empresa"), empresa.nome());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("INSERT INTO tabagencias (agencia, designacao) VALUES ('A1', 'Sol'), ('A2', 'Mar')"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("empresa"));
    EstadoLogin &l = EstadoLogin::actual();
    const QString anterior = l.BaseDadosActual;
    l.BaseDadosActual = empresa.nome();
    QString excluidas = QStringLiteral("lock,");
    for (const TabelaEsquema &t : Esquema::tabelas())
        if (t.nome != u"TabAgencias")
            excluidas += t.nome + u',';
    QTemporaryDir run;
    const QString zip = m_pasta.filePath("Agencias.zip");
    QFile::remove(zip);
    CImportExportXML copia;
    configura(copia, zip, run.path());
    copia.setStripExcludeTables(excluidas);
    const auto c = copia.ExportDataBin(false);
    RecordingPrompter prompter;
    const AvisosLogServidor avisos(empresa.nome());
    QVERIFY(avisos.legivel());
    CImportExportXML reposicao;
    configura(reposicao, zip, run.path());
    reposicao.setStripExcludeTables(excluidas);
    const auto r = reposicao.ImportDataBin(false, false);
    l.BaseDadosActual = anterior;
    QVERIFY2(c.feito, qPrintable(c.erro));
    QVERIFY2(r.feito, qPrintable(r.erro));
    QCOMPARE(avisos.avisos(), QStringList());
    QVERIFY(prompter.calls.isEmpty());
}

void TstTransferencia::falhaAMeioDeixaTudo_data()
{
    QTest::addColumn<QString>("membro");
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QString>("procedimento");
    auto txt = [](const QByteArray &t) { return QByteArray(1, char(t.size())) + QByteArray(1, 0) + t; };
    const QByteArray cabecalho = QByteArray("\x01\x00", 2) + txt("Designacao") + txt("varchar") + QByteArray("\x64\0\0\0", 4);
    QTest::newRow("ficheiro truncado") << "ZelvaniTabViaturas.dat" << cabecalho + txt("Designacao") + QByteArray("\x08\x00\x09\x00" "ab", 6)
                                       << "ImportDataBin_TabViaturas";
    QTest::newRow("coluna estranha") << "ZelvaniTabViaturas.dat"
                                     << QByteArray("\x01\x00", 2) + txt("Designacao text); DROP TABLE tabagencias; --")
                                            + txt("varchar") + QByteArray("\x64\0\0\0", 4)
                                     << "ImportDataBin_TabViaturas";
    QTest::newRow("coluna fora do lugar") << "ZelvaniTabViaturas.dat"
                                          << cabecalho + txt("Observacoes") + QByteArray("\x08\x00\x01\x00" "a\xC8\x00", 7)
                                          << "ImportDataBin_TabViaturas";
}

void TstTransferencia::falhaAMeioDeixaTudo()
{
    QFETCH(QString, membro);
    QFETCH(QByteArray, conteudo);
    QFETCH(QString, procedimento);
    QTemporaryDir run;
    const QString zip = m_pasta.filePath("falha.zip");
    CImportExportXML copia;
    configura(copia, zip, run.path());
    QVERIFY(copia.ExportDataBin(false).feito);
    substituiMembro(zip, membro, conteudo);
    m_bd->exec("INSERT INTO tabviaturas (viatura) VALUES ('V1')");
    m_bd->exec("UPDATE tabagencias SET designacao = 'mudou'");
    const auto antes = fotografia(m_bd->connection());
    const QStringList colunasAntes = apoio::linhas(m_bd->connection(),
        "SELECT attname || ' ' || format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'tabviaturas'::regclass AND attnum > 0");

    RecordingPrompter prompter;
    CImportExportXML reposicao;
    configura(reposicao, zip, run.path());
    const auto r = reposicao.ImportDataBin(true, false);
    QVERIFY(!r.feito);
    QVERIFY(!r.erro.isEmpty());
    QCOMPARE(fotografia(m_bd->connection()), antes);
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT viatura FROM tabviaturas"), QStringList{"V1"});
    QCOMPARE(apoio::linhas(m_bd->connection(),
        "SELECT attname || ' ' || format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'tabviaturas'::regclass AND attnum > 0"),
             colunasAntes);
    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("CImportExportXML"));
    QCOMPARE(prompter.calls[0].mensagem, procedimento);
}

void TstTransferencia::alargaEAcrescentaColunas()
{
    QTemporaryDir run;
    const QString zip = m_pasta.filePath("estrutura.zip");
    // The archive comes from a database whose agency contact was wider (the addresses' view,
    // which reads the agencies, is set aside for these changes by hand).
    m_bd->exec("DROP VIEW temp_emails");
    m_bd->exec("ALTER TABLE tabagencias ALTER COLUMN contacto TYPE varchar(80)");
    m_bd->exec("ALTER TABLE tabagencias ALTER COLUMN designacao TYPE ci128");
    m_bd->exec("UPDATE tabagencias SET contacto = repeat('c', 80) WHERE agencia = 'A1'");
    CImportExportXML copia;
    configura(copia, zip, run.path());
    QVERIFY(copia.ExportDataBin(false).feito);
    const auto antes = apoio_backup::conteudo(m_bd->connection(), "TabAgencias");
    m_bd->exec("ALTER TABLE tabagencias ALTER COLUMN contacto TYPE varchar(50) USING left(contacto, 50)");
    m_bd->exec("ALTER TABLE tabagencias ALTER COLUMN designacao TYPE ci100");
    m_bd->exec("ALTER TABLE tabagencias DROP COLUMN email");

    RecordingPrompter prompter;
    CImportExportXML reposicao;
    configura(reposicao, zip, run.path());
    const auto r = reposicao.ImportDataBin(true, false);
    QVERIFY2(r.feito, qPrintable(r.erro));
    QCOMPARE(apoio::linhas(m_bd->connection(),
                           "SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                           "'tabagencias'::regclass AND attname IN ('contacto', 'designacao', 'email') ORDER BY attname"),
             QStringList({"character varying(80)", "ci128", "ci255"}));
    QCOMPARE(apoio_backup::conteudo(m_bd->connection(), "TabAgencias").size(), antes.size());
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT contacto, email FROM tabagencias ORDER BY numregisto"),
             apoio::linhas(m_bd->connection(), "SELECT repeat('c', 80), 'a@x.pt' UNION ALL SELECT '', NULL UNION ALL SELECT 'x\\ty', 'b'"));
}

void TstTransferencia::cabecalhoRecusado_data()
{
    QTest::addColumn<QByteArray>("cabecalho");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<qint32>("numero");
    QTest::newRow("nenhuma coluna") << cabecalhoDat({})
                                    << "O ficheiro ZelvaniTabHoteis.dat não indica nenhuma coluna da tabela TabHoteis."
                                    << ErroNumero::ConteudoNaoSuportadoCom;
    QTest::newRow("coluna repetida") << cabecalhoDat({{"Hotel", 5}, {"Designacao", 100}, {"hotel", 5}})
                                     << "O ficheiro ZelvaniTabHoteis.dat indica a coluna \"hotel\" mais de uma vez."
                                     << ErroNumero::ConteudoNaoSuportadoCom;
    QTest::newRow("coluna que a tabela não tem")
        << cabecalhoDat({{"Hotel", 5}, {"Estrelas", 5}})
        << "O ficheiro ZelvaniTabHoteis.dat indica a coluna \"Estrelas\", que a tabela TabHoteis não tem." << 3265;
    QTest::newRow("coluna sem nome") << cabecalhoDat({{"Hotel", 5}, {" ", 5}})
                                     << "O ficheiro ZelvaniTabHoteis.dat indica uma coluna sem nome."
                                     << ErroNumero::ConteudoNaoSuportadoCom;
    QTest::newRow("coluna numerada pela tabela")
        << cabecalhoDat({{"NumRegisto", 18}, {"Hotel", 5}})
        << "O ficheiro ZelvaniTabHoteis.dat indica a coluna \"NumRegisto\", que a tabela TabHoteis numera por si e que "
           "por isso não pode ser reposta."
        << ErroNumero::ConteudoNaoSuportadoCom;
}

void TstTransferencia::cabecalhoRecusado()
{
    QFETCH(QByteArray, cabecalho);
    QFETCH(QString, mensagem);
    QFETCH(qint32, numero);
    QTemporaryDir run;
    const QString zip = m_pasta.filePath("cabecalho.zip");
    m_bd->exec("INSERT INTO tabhoteis (hotel, designacao) VALUES ('H1', 'Hotel Um')");
    CImportExportXML copia;
    configura(copia, zip, run.path());
    QVERIFY(copia.ExportDataBin(false).feito);
    substituiMembro(zip, "ZelvaniTabHoteis.dat", cabecalho);
    // A table restored before it would gain a column and a wider one: neither happens.
    m_bd->exec("ALTER TABLE tabagencias DROP COLUMN observacoes");
    m_bd->exec("ALTER TABLE tabagencias ALTER COLUMN contacto TYPE varchar(30)");
    m_bd->exec("UPDATE tabagencias SET designacao = 'mudou'");
    const auto antes = fotografia(m_bd->connection());
    const QStringList estrutura = estruturaDe(m_bd->connection());

    RecordingPrompter prompter;
    CImportExportXML reposicao;
    configura(reposicao, zip, run.path());
    const auto r = reposicao.ImportDataBin(true, false);
    QVERIFY(!r.feito);
    QCOMPARE(r.erro, mensagem);
    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("CImportExportXML"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("ImportDataBin_TabHoteis"));
    QCOMPARE(prompter.calls[0].errorDescription, mensagem);
    QCOMPARE(prompter.calls[0].errorNumber, numero);
    QCOMPARE(fotografia(m_bd->connection()), antes);
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT hotel || designacao FROM tabhoteis"), QStringList{"H1Hotel Um"});
    QCOMPARE(estruturaDe(m_bd->connection()), estrutura);
}

void TstTransferencia::cabecalhoXmlRecusado_data()
{
    QTest::addColumn<QStringList>("colunas");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("nenhuma coluna") << QStringList{}
                                    << "O ficheiro ZelvaniTabHoteis.xml não indica nenhuma coluna da tabela TabHoteis.";
    QTest::newRow("coluna repetida") << QStringList{"NumRegisto", "Hotel", "HOTEL"}
                                     << "O ficheiro ZelvaniTabHoteis.xml indica a coluna \"HOTEL\" mais de uma vez.";
    QTest::newRow("coluna que a tabela não tem")
        << QStringList{"Hotel", "Estrelas"}
        << "O ficheiro ZelvaniTabHoteis.xml indica a coluna \"Estrelas\", que a tabela TabHoteis não tem.";
    // Known to the catalogue, but this restore adds no column.
    QTest::newRow("coluna que a tabela perdeu")
        << QStringList{"Hotel", "Zona"}
        << "O ficheiro ZelvaniTabHoteis.xml indica a coluna \"Zona\", que a tabela TabHoteis não tem.";
}

void TstTransferencia::cabecalhoXmlRecusado()
{
    QFETCH(QStringList, colunas);
    QFETCH(QString, mensagem);
    QTemporaryDir run;
    const QString zip = m_pasta.filePath("cabecalho_xml.zip");
    m_bd->exec("INSERT INTO tabhoteis (hotel, designacao) VALUES ('H1', 'Hotel Um')");
    CImportExportXML copia;
    configura(copia, zip, run.path());
    QVERIFY(copia.ExportDataXML(false).feito);
    substituiMembro(zip, "ZelvaniTabHoteis.xml", tabelaXml(colunas, {}));
    m_bd->exec("ALTER TABLE tabhoteis DROP COLUMN zona");
    m_bd->exec("UPDATE tabagencias SET designacao = 'mudou'");
    const auto antes = fotografia(m_bd->connection());

    RecordingPrompter prompter;
    CImportExportXML reposicao;
    configura(reposicao, zip, run.path());
    const auto r = reposicao.ImportDataXML(true);
    QVERIFY(!r.feito);
    QCOMPARE(r.erro, mensagem);
    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("ImportDataXML_TabHoteis"));
    QCOMPARE(prompter.calls[0].errorDescription, mensagem);
    QCOMPARE(fotografia(m_bd->connection()), antes);
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT hotel || designacao FROM tabhoteis"), QStringList{"H1Hotel Um"});
}

void TstTransferencia::tabelasEmFalta()
{
    QTemporaryDir run;
    const QString zip = m_pasta.filePath("parcial.zip");
    CImportExportXML copia;
    configura(copia, zip, run.path());
    // Everything but two tables is left out of the copy.
    QString lista = "lock,";
    for (const TabelaEsquema &t : Esquema::tabelas())
        if (t.nome != u"TabAgencias" && t.nome != u"TabViaturas")
            lista += t.nome + u',';
    copia.setStripExcludeTables(lista);
    QVERIFY(copia.ExportDataBin(false).feito);

    RecordingPrompter prompter;
    CImportExportXML reposicao;
    configura(reposicao, zip, run.path());
    reposicao.setStripExcludeTables("Lock,TabViaturas,");
    QVERIFY(reposicao.ImportDataBin(true).feito);
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    const QStringList linhas = prompter.calls[0].mensagem.split(u'\r');
    QCOMPARE(linhas.first(), QString());
    QVERIFY(linhas.contains("Nos dados importados não consta a tabela MovViagens"));
    QVERIFY(!linhas.contains("Nos dados importados não consta a tabela TabAgencias"));
    QVERIFY(!linhas.contains("Nos dados importados não consta a tabela TabViaturas"));
    QVERIFY(!linhas.contains("Nos dados importados não consta a tabela Locker"));
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Importação de dados"));

    // Without messages nothing is collected or shown.
    prompter.clear();
    QVERIFY(reposicao.ImportDataBin(false).feito);
    QVERIFY(prompter.calls.isEmpty());
}

void TstTransferencia::ligacaoRecusada()
{
    RecordingPrompter prompter;
    CImportExportXML x;
    configura(x, m_pasta.filePath("nada.zip"), m_pasta.path());
    x.setSQLServer("127.0.0.1:1");
    const auto r = x.ExportDataBin(true);
    QVERIFY(!r.feito);
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Exportação de dados"));
    // The cause in Portuguese, never libpq's words or the error's number.
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Falha na ligação ao servidor.\rO servidor não responde ou não é "
                                                        "acessível.\rVerifique o nome do servidor, a porta e a rede."));
    QCOMPARE(prompter.calls[0].icon, 3);
    QVERIFY(r.ligacaoPerdida);
    QVERIFY(!QFile::exists(m_pasta.filePath("nada.zip")));
}

void TstTransferencia::xmlIdaEVolta()
{
    // A table without identity goes in the server's order and comes back whole.
    m_bd->exec("ALTER TABLE tabviaturas ALTER COLUMN numregisto DROP IDENTITY");
    m_bd->exec("INSERT INTO tabviaturas (numregisto, viatura, designacao, observacoes) VALUES (7, 'V7', 'Sete', NULL), "
               "(3, 'V3', NULL, 'três')");
    const auto antes = fotografia(m_bd->connection());
    const QStringList viaturas = apoio::linhas(m_bd->connection(), "SELECT * FROM tabviaturas ORDER BY viatura");
    QTemporaryDir run;
    const QString zip = m_pasta.filePath("xml.zip");
    CImportExportXML copia;
    configura(copia, zip, run.path());
    QVERIFY(copia.ExportDataXML(false).feito);
    for (const QString &t : Semeadas)
        m_bd->exec("DELETE FROM " + t);
    m_bd->exec("DELETE FROM tabviaturas");

    RecordingPrompter prompter;
    CImportExportXML reposicao;
    configura(reposicao, zip, run.path());
    QSignalSpy estados(&reposicao, &CImportExportXML::AccaoActual);
    const auto r = reposicao.ImportDataXML(true);
    QVERIFY2(r.feito, qPrintable(r.erro));
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(fotografia(m_bd->connection()), antes);
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT * FROM tabviaturas ORDER BY viatura"), viaturas);
    QCOMPARE(estados.last().at(0).toString(), QStringLiteral("Transferência Terminada!"));
}

ZELVANI_TEST_MAIN(TstTransferencia)
#include "tst_transferencia.moc"
