#pragma once
// CImportExportXML: copies the tables of the company database into a zip archive of table
// data files and puts them back, on connections of its own. Each operation reports its steps
// through AccaoActual and returns its outcome.

#include "transferencia/transferencia_dados.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSqlDatabase;
class QSqlError;
class QTemporaryDir;

class CImportExportXML : public QObject {
    Q_OBJECT
public:
    struct Resultado {
        bool feito = false;
        QString erro; // why it did not finish ("" when done)
        bool alterou = false; // a restore's changes were committed
        // The work folder could not take a file (the data files, the archive, what an extraction
        // writes): why, as PastaExecucao::causaFalha says it, to follow "não foi feita porque".
        // Left to the caller to tell. "" for any other failure.
        QString causaPasta;
        // The connection to the server was lost on the way or could not reach it (the network cut,
        // the server gone): `erro` says so in Portuguese, and the shared connection is the
        // reconnection's to ask about (perdaEntregueAoVigia).
        bool ligacaoPerdida = false;
    };

    explicit CImportExportXML(QObject *parent = nullptr);
    ~CImportExportXML() override;

    // Number and cause (in Portuguese) of the last connection failure.
    qint32 errC = 0;
    QString errD;

    qint32 EventRespondOcur() const { return m_eventRespondOcur; }
    void setEventRespondOcur(qint32 v) { m_eventRespondOcur = qMax(1, v); }
    qint16 ZipCompressionFactor() const { return m_zipCompressionFactor; }
    void setZipCompressionFactor(int v) { m_zipCompressionFactor = static_cast<qint16>(qBound(0, v, 9)); }
    QString XMLPrefixFileName() const { return m_prefixo; }
    void setXMLPrefixFileName(const QString &v) { m_prefixo = v; }
    qint32 SQLConnectionTimeout() const { return m_tempoLigacao; }
    void setSQLConnectionTimeout(qint32 v) { m_tempoLigacao = v; }
    qint32 SQLCommandTimeout() const { return m_tempoComando; }
    void setSQLCommandTimeout(qint32 v) { m_tempoComando = v; }
    QString StripExcludeTables() const { return m_excluir; }
    void setStripExcludeTables(const QString &v) { m_excluir = v; }
    QString SQLuID() const { return m_login; }
    void setSQLuID(const QString &v) { m_login = v; }
    QString SQLServer() const { return m_servidor; }
    void setSQLServer(const QString &v) { m_servidor = v; }
    QString SQLDataBase() const { return m_baseDados; }
    void setSQLDataBase(const QString &v) { m_baseDados = v; }
    QString ZipFilename() const { return m_zip; }
    void setZipFilename(const QString &v) { m_zip = v; }
    QString AddFiles() const { return m_addFiles.join(u' '); }
    void setAddFiles(const QString &v);
    void setSQLPassword(const QString &v) { m_password = v; }
    // "SQL" (default) or "WIN".
    QString SQLAuthType() const { return m_tipo; }
    void setSQLAuthType(const QString &v) { m_tipo = v; }
    // The run's folder for the data files; a private one per operation when none is given.
    void setPastaTrabalho(const QString &v) { m_pasta = v; }

    Resultado ExportDataBin(bool blnShowMSG);
    Resultado ImportDataBin(bool blnShowMSG, bool blnCriandoEmpresa = false);
    // Before ImportDataBin: of the tables it would replace (not left out, held by the archive),
    // those its login may not. Nothing when the archive or the connection cannot be opened:
    // the restore itself then says why.
    QList<TransferenciaDados::TabelaRecusada> TabelasRecusadas();
    // The same through one rowset XML file per table, identity included (no screen calls them).
    Resultado ExportDataXML(bool blnShowMSG, const QString &strDatas = QString());
    Resultado ImportDataXML(bool blnShowMSG);

    // Pieces between `separador`, trimmed; a trailing separator gives an empty last piece.
    static QStringList SplitList(const QString &texto, QChar separador = u',');
    // The export's rule: left out when "," + list holds "," + name + ",", or the name starts with "LOCK".
    static bool excluidaNaCopia(const QString &lista, const QString &tabela);
    // The restore's rule: a whole non-blank entry, "LOCK...", or "dtproperties".
    static bool excluidaNaReposicao(const QStringList &lista, const QString &tabela);

signals:
    void AccaoActual(const QString &texto);
    // Zip progress (item, percentage).
    void progressoZip(const QString &item, int percentagem);

private:
    struct Alvo;
    // The structure steps of a table restore (columns added or widened), table by table, in the
    // restore's transaction; `tabelaEmCurso` follows them.
    void ajustaEstrutura(const QSqlDatabase &db, const QList<Alvo> &alvos, QString &tabelaEmCurso);
    QString pastaDaOperacao(std::unique_ptr<QTemporaryDir> &propria) const;
    // False with `r` saying why (in Portuguese after `inicio`) and, when `mostra`, told under `titulo`.
    bool abreLigacao(class Ligacao &conn, const QString &baseDados, Resultado &r, const QString &inicio, bool mostra,
                     const QString &titulo);
    bool abreLigacao(class Ligacao &conn, const QString &baseDados, QSqlError *erro = nullptr);
    void accao(const QString &texto);
    // The status of a table's copy at `conta` rows; lets the window repaint now and then.
    void progresso(const QString &texto, qint64 conta);
    // Packs the files into the archive, made afresh, and says the export is over.
    void compacta(const QStringList &ficheiros, bool blnShowMSG, const QString &titulo);

    qint32 m_eventRespondOcur = 1;
    qint16 m_zipCompressionFactor = 0;
    QString m_prefixo, m_excluir, m_login, m_servidor, m_baseDados, m_zip, m_password;
    QString m_tipo = QStringLiteral("SQL");
    QString m_pasta;
    qint32 m_tempoLigacao = 0, m_tempoComando = 0;
    QStringList m_addFiles;
    QStringList m_listaExclusao;
    QElapsedTimer m_relogioEventos;
};
