#pragma once
// Mervo: the common services shared by every screen (connections, settings, lists, forms,
// validation...). One shared instance; each group of members lives in its own source file.

#include "services/ligacao.h"
#include "util/fragmento_sql.h"
#include "util/moeda.h"
#include "util/valor_decimal.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

struct EstadoLogin;

class Mervo {
public:
    static Mervo &partilhado();

    // --- Date and period helpers (mervo_datas.cpp) ---
    static QString Periodicidade_Lista();
    // Periods of a kind (a key of Periodicidade_Lista) between two display dates; 0 when unusable.
    int Periodicidade_Dias(const QString &strTipoPeriodicidade, const QString &strDataInicial,
                           const QString &strDataFinal);
    // "HH:mm" in minutes.
    static int ConverteHora_Minutos(const QString &strHora);
    // Last day (`DataAMD`) of the month intNumMesesADD months after the month of strDatabase.
    QString Data_AdicionaMes(int intNumMesesADD, const QString &strDatabase);
    // Weekday name of a display date, Monday first ("SEG".."DOM" or "Segunda-feira".."Domingo").
    QString Dias_Semana_str(const QString &strGData, bool blnDiaCompleto = false);
    // Date-range phrase of a report heading (" entre a e b", " a partir de a", " até b", "").
    static QString Gerar_Texto_Print_Datas(const QString &strGDataInicial, const QString &strGDataFinal);
    // A `DataAMD` with its day moved until it is a real date ("" when none is reached).
    QString ValidarData(const QString &strData, int intDiasParaCorreccao);

    // --- Text and validation helpers (mervo_textos.cpp) ---
    // The removal members give "" for a text that is empty or only blanks.
    static QString Tirar_Espacos_str(const QString &strString, const QString &strTipoEspaco);
    // Non-overlapping occurrences, left to right; an empty text to find replaces every character.
    static QString Tirar_Letras_e_Substituir_str(const QString &strString, const QString &strTipoCaracter,
                                                 const QString &strTipoCaracterSubstituir);
    // As above, found without regard to case (also inside longer words).
    static QString Tirar_Palavras_str(const QString &strString, const QString &strPalavra,
                                      const QString &strPalavraSubstituta);
    // The text after its leading run of strTipoCaracter (the whole text when there is none).
    static QString Tirar_Zeros_Esquerda_str(const QString &strString, const QString &strTipoCaracter);
    static QString TiraPontos(const QString &strContaCP);
    // Every CR and every LF becomes one blank; nothing trimmed.
    static QString Tira_Enter_Texto_str(const QString &strTexto);
    static QString Tira_Letras_dos_Numeros(const QString &strConteudo, const QString &strExcepcao);
    static QString Tira_Primeiras_DUAS_Letras(const QString &strConteudo);
    static qint32 ContaLetras_lng(const QString &strTexto, const QString &strLetra_a_Contar);
    static QString Inverte_Texto(const QString &strTexto);
    // Accented letters made plain, punctuation made "_"; the length is kept.
    static QString TiraAcentos(const QString &strTexto, bool blnApenasAcentos = false);
    static bool VerConteudoAZ09(const QString &strValue);
    static bool VerSeNumerico(const QString &strValue);
    // Grouped by three with the regional thousands separator when strSeparador_Grupos is given,
    // lngDecimais (1-6, else none) decimals after the regional decimal separator, halves away from zero.
    static QString FormatValores_str(double dblValor, int lngDecimais, const QString &strSeparador_Decimas,
                                     const QString &strSeparador_Grupos);
    // A non-numeric text raises type mismatch (13).
    static bool ValidaNib(const QString &Nib);
    // The reason of a refusal always lands in ByRefMsg ("" on success).
    static bool ValidaContribuinte_(const QString &strPais, const QString &strContribuinte, bool ShowMsg,
                                    QString &ByRefMsg, bool ShowMsgLen);
    static QString SimNao_Ret_str(int intValor);
    static int SimNao_Ret_int(const QString &strValor);

    // --- Database connections (mervo_ligacoes.cpp) ---
    // Server text: "host", "host:port", or a Unix-socket folder ("/run/x" or "/run/x:port").
    // Database "Master" (any case) is `postgres`; names are lower-cased. "SQL": the login
    // lower-cased with the password over TCP; "WIN": the operating-system identity (peer on a
    // socket, GSSAPI remote), no user or password. Command time-out -> statement_timeout,
    // connection time-out -> connect_timeout (0 = no limit); application_name "Zelvani:" + login.
    // A blank server: False at once, nothing changed. A non-blank enciphered password is
    // deciphered into strPasswordDesencriptada. An open connection in Connecxao is closed and
    // Connecxao receives a new object (the shared one keeps its name `LigacaoGeral`), opened on
    // success, unopened on failure. A blank type is written back as "SQL". The failure message
    // is shown unless suppressed; `erro` (optional) receives the failure.
    static bool Abre_Connexao(Ligacao &Connecxao, const QString &strServer, const QString &strEmpresa,
                              const QString &strLogin, QString &strPasswordDesencriptada,
                              const QString &strPasswordEncriptada, QString &strTipoAutentica,
                              int intCommandTimeOut = 120, int intConnectionTimeOut = 60,
                              bool blnInibirMensagemERRO = false, QSqlError *erro = nullptr);
    // The company database with the login values (a blank type is not replaced and fails).
    // SetNothing False reuses the variable's object. Pooling has no effect.
    static bool Abre_Connexao_Local(Ligacao &Connecxao, int intCommandTimeOut = 600,
                                    int intConnectionTimeOut = 60, bool blnInibirMensagemERRO = false,
                                    bool blnComPooling = false, bool SetNothing = true,
                                    QSqlError *erro = nullptr);
    // Abre_Connexao_Local's opening into a new object with the given login values, showing
    // nothing: usable off the interface thread, where the new object belongs to the calling
    // thread and must be closed there.
    static bool Abre_Connexao_Login(Ligacao &Connecxao, const EstadoLogin &login, int intCommandTimeOut,
                                    int intConnectionTimeOut, QSqlError *erro = nullptr);
    // The message Abre_Connexao_Local shows when its connection fails.
    static void MensagemFalhaLocal(const QSqlError &erro);
    // Closes when open and empties the variable; never fails.
    static void Fecha_Conneccao(Ligacao &conn);
    // True when `SELECT 1` runs on the connection.
    static bool Testa_Connection(const Ligacao &conn);
    enum class ExisteLogin { Existe, Ausente, Desconhecido };
    // Looks a login (role) up on a server through a private connection to `postgres` as
    // `UtilizadorActual` with strPassWDSQL (a blank `TipoAutenticacao` becomes "SQL").
    // Desconhecido when the connection (message shown) or the query fails; `erro` says why.
    static ExisteLogin Ver_se_Existe_Login(const QString &strServidor, const QString &strPassWDSQL,
                                           const QString &strLogin, QSqlError *erro = nullptr);
    // PostgreSQL cannot detach a database: always False, no message.
    static bool Sp_Detach_Db(const Ligacao &connYY, const QString &strEmpresa);
    // The column of the first row when not Null; otherwise, and on any error, the starting
    // value: an empty QVariant (Empty), or the integer 0 when blnRetornaCampoValor.
    static QVariant Select_Retorna_Campo_var(const FragmentoSql &strSelect_Completo, const QString &strCampo_Retorno,
                                             const Ligacao &connectyon, bool blnRetornaCampoValor = false);

    // --- One-value selects, row counts, next code and server date (mervo_selects.cpp) ---
    // Reads that fail quietly run inside a savepoint when their connection has a transaction
    // open, so the caller's transaction stays usable.

    // The plain text (services/texto_valor.h) of `strCampo` of the first row whose
    // strCampoCompara equals strValorCompara (bound as text) followed by `extra`; the first row
    // of the table when both are empty (`extra` unused). Null, no row or any error: "". An
    // empty or closed `conn` is replaced by `LigacaoGeral` (written back).
    static QString SelectRetornaValor(const QString &strTabela, const QString &strCampo,
                                      const QString &strCampoCompara, const QString &strValorCompara,
                                      const FragmentoSql &extra, Ligacao &conn);
    // count(<table>.<column>) (count(*) for "*", DISTINCT on request) over `strTabela`
    // `strInnerJoin`, with " WHERE <table>.numregisto > 0 " + filter when the filter is not
    // blank. A blank column is written back as "NumRegisto". Any error: 0. Empty Connass:
    // `LigacaoGeral`. Hourglass while counting.
    static qint32 ContaRegistos_lng(const QString &strTabela, QString &strCampoContador,
                                    const FragmentoSql &strWhere_Geral, const Ligacao &Connass = Ligacao(),
                                    const FragmentoSql &strInnerJoin = FragmentoSql(), bool blnComDistinct = false);
    // The highest all-digits code plus one, in decimal without leading zeros ("1" when none).
    // Throws RuntimeError on any failure (the caller rolls back; no number is handed out).
    static QString GetProximoCodigo(const Ligacao &conn, const QString &strTabela,
                                    const QString &strCampo = QStringLiteral("Codigo"),
                                    const FragmentoSql &srtSqlAdicional = FragmentoSql());
    // The server's date and time (the database's time zone) as a naive value (Qt::UTC spec);
    // today at midnight by the workstation's clock when the server cannot be read.
    static QDateTime Get_DataSysServer(const Ligacao &connDataSys);
    // The server's date as "yyyy-MM-dd"; the workstation's date the same way on failure.
    static QString Get_DataServerStr(const Ligacao &connDataSys);
    // The server-side current date and time to put into SQL text.
    static QString Get_DataSysServer_InsertIntoSQL(const Ligacao &connDataSys = Ligacao());
    // A select-list item turning a stored "yyyy-MM-dd" column into "dd-MM-yyyy", named
    // strCampoRet ("M" + column when blank, written back).
    static QString Select_Retorna_GData(const QString &strCampo, QString &strCampoRet);
    // "HH:mm:ss" of a date-time ("00:00:00" for none).
    static QString FormataDataSys_Hora(const QDateTime &strDataSys);

    // --- Form and control helpers (mervo_forms.cpp) ---
    // Loaded forms by name: the name is blank-trimmed and upper-cased (written back) and
    // compared with the upper-cased form names.
    static bool IsLoaded(QString &strNomeForm);
    // Unloads the first loaded form of that name.
    static void Form_Fecha(QString &strNomeForm);
    // Unloads every loaded form but the main window and the login window.
    static void Form_Fecha_TODAS();
    // Enables or disables the first loaded form of that name; always answers False.
    static bool Enabled_FORM(QString &strNomeForm, bool blnEnabled_Form);
    // The main window's progress bar for lngContaReggitt steps, or hidden.
    static void prgMenu(bool blnActivaPRG, qint32 lngContaReggitt);
    // One step more; repaints (and lets events run) at each tenth from 10 to 90.
    static void prgMenu_Value();
    // Writes strTexto on the picture label's pixmap at (intX, intY).
    static void Print_no_Picture(class QLabel *Picture, int intX, int intY, const QString &strTexto,
                                 const QString &strFonte_Nome = QStringLiteral("Times New Roman"),
                                 const QString &intFonte_Tamanho = QStringLiteral("10"));
    // Disables the controls of the kinds flagged (by name prefix).
    static void Enabled_Objectos(class QWidget *Forme, bool FechaTXT = true, bool FechaCMD = true,
                                 bool FechaEVAL = true, bool FechaEINT = true, bool FechaEDAT = true,
                                 bool FechaCHK = true, bool FechaESEL = true, bool FechaCMB = true,
                                 bool FechaOPT = true, bool FechaLBL = false);
    // Background colour (red in the low byte) of the controls of the kinds flagged.
    static void Cor_Objectos(class QWidget *Forme, qint32 Mcor, bool AplicaTXT = true, bool AplicaCMD = true,
                             bool AplicaEVAL = true, bool AplicaEINT = true, bool AplicaEDAT = true,
                             bool AplicaCHK = true, bool AplicaESEL = true, bool AplicaCMB = true,
                             bool AplicaOPT = true, bool AplicaLBL = false);
    // Enables the controls of the kinds flagged.
    static void Enabled_Objectos_FALSE(class QWidget *Forme, bool AbreTXT = true, bool AbreCMD = true,
                                       bool AbreEVAL = true, bool AbreEINT = true, bool AbreEDAT = true,
                                       bool AbreCHK = true, bool AbreESEL = true, bool AbreCMB = true,
                                       bool AbreOPT = true, bool AbreLBL = true);
    // The installed font families, then "Times New Roman" chosen when present.
    static void CarregarFontes(class QComboBox *cmb_Combo);
    // The caption that the control's own list gives its current key.
    static QString Descricao_Esel(const class ISelOpta *eselNomeESEL);
    // The caption of the entry whose key is exactly strChave, or "".
    static QString Descricao_Lista(const QString &eselLista, const QString &strChave);
    // Fills the combo with the distinct values of one field, or "a - b" of two. The where
    // clause and union are program fragments with their values bound.
    static QString Carregar_CMB(class QComboBox *cmb_Combo, const QString &strCampo, const QString &strTabela,
                                const Ligacao &Connectyys, const FragmentoSql &strWhere_Completo = FragmentoSql(),
                                const FragmentoSql &strUNION = FragmentoSql());
    // Gives the option list the distinct "key:description;" entries of a table; an empty
    // description field becomes the key field (written back).
    static QString Carregar_ESEL(class ISelOpta *eselLista, const QString &strCampoChave,
                                 QString &strCampoDescricao, const QString &strTabela, const Ligacao &Connectyys,
                                 const FragmentoSql &strWhere_Completo = FragmentoSql());
    // Shrinks the picture label, keeping its proportions, until it fits; centres on request.
    static void Imagem_Ajustrar(class QLabel *ImgImagemm, qint32 lngAltura_Max, qint32 lngLargura_Max,
                                qint32 lngCentrar_Left = 0, qint32 lngCentrar_Top = 0);
    // Steps the chart to its next type that it accepts.
    static void Grafico_MudaTipo(class IGrafico *chkGraficco);
    // One row of a colour table; row 0 is never used, an invalid key ends the used rows.
    struct CorChave {
        QVariant chave;
        qint32 cor = 0;
    };
    // The colour of strChave in the caller's table, a random one stored on first request;
    // 0 when the table is full.
    static qint32 GetCores(QList<CorChave> &varCores, const QString &strChave);
    // 1 "S", 0 "N", else "".
    static QString chk_GetValue_str(int intValor);
    // "S" 1, anything else 0 (exact case).
    static int chk_PutValue_int(const QString &strValor);

private:
    static qint32 CorAleatoria();

public:

    // --- Files kept in database columns (mervo_ficheiros.cpp) ---
    // On `LigacaoGeral`. The row is `numregisto` when lngNumRegisto > 0, else the first row (the
    // one row of ParamGeral). The file name arguments of the first two are not used.
    // Removes any file at strFicheiroCaminho, then writes the column's value there (EDiv's
    // BlobToFile). True only when the row exists and a non-empty value was written; an empty or
    // Null value leaves no file. Database errors reach the caller (RuntimeError).
    static bool FicheiroSqlToDisk(const QString &strFicheiroNome, const QString &strFicheiroCaminho,
                                  const QString &strTabela, const QString &strNomeCampo, qint32 lngNumRegisto);
    // Stores the file in the column of the row. False at once for a blank path; True when a row
    // was updated. Database and file errors reach the caller (RuntimeError).
    static bool FicheiroDiskToSql(const QString &strFicheiroNome, const QString &strFicheiroCaminho,
                                  const QString &strTabela, const QString &strNomeCampo, qint32 lngNumRegisto);
    // Opens strFicheiroCaminho (lngNumRegisto <= 0), or the file kept through cImportExportFilesDB
    // in the column of that row, written read-only into a private temporary folder that lasts
    // until the program ends, with the desktop's program. blnVaiBaseDados = lngNumRegisto > 0.
    // Database errors reach the caller.
    void AbrirFicheiro(class QWidget *Formmy, bool &blnVaiBaseDados, const QString &strFicheiroNome,
                       const QString &strFicheiroCaminho, const QString &strTabela, const QString &strNomeCampo,
                       qint32 lngNumRegisto);
    // True only when nothing was at the path and the folder was made (its parent must exist).
    static bool Cria_Directorio(const QString &strCaminho_Directorio);
    // The text after the last "/" or "\" (stored paths may come from Windows); a blank text as
    // it is; the whole text when there is neither.
    static QString Nome_do_Ficheiro_str(const QString &strCaminhoCompleto);
    // The text after the last separator: the whole text without one, "" when it ends with one or
    // is blank. An empty separator stands for both "/" and "\"; a longer one never matches.
    static QString Directorio_Actual(const QString &strCaminho_Completo, const QString &strSeparador_ = QString());
    // The text up to and including the last separator; "" without one or when blank.
    static QString Directorio_Completo(const QString &strCaminho_Completo, const QString &strSeparador_ = QString());
    // Writes exactly the text, in Windows-1252, to strDirectorio + "/" + strNomeFicheiro,
    // replacing it. A failure is reported ("TXT_GravarFicheiro") and gives False, no file left.
    static bool TXT_GravarFicheiro(const QString &strDirectorio, const QString &strNomeFicheiro,
                                   const QString &strConteudoTXT);

private:
    // Folders of the files AbrirFicheiro has handed to the desktop.
    QList<std::shared_ptr<class QTemporaryDir>> m_pastasAbertas;

public:

    // --- User presence and login registration (mervo_presenca.cpp) ---
    // Stores `UtilizadorActual` in TabUtilizadores once (nothing for a blank login) on
    // `LigacaoGeral`; every error ignored, the caller's transaction kept usable (a lock wait past the bound: EsperaExcedida).
    static void CriaUtilizador();
    // Marks the login present on `LigacaoGeral`, with this workstation's name: through the
    // server's presence functions (only a session of that login, or a server superuser naming
    // it, can hold it), or on a database the schema pass has not reached yet the earlier
    // programs' session advisory lock (one-bigint form, key hashtextextended(lower(login), 0)).
    // Released by Utilizador_Saida or when that connection ends (exit, crash, lost network).
    // True when it is held now (also when this connection held it already: never taken twice);
    // False when another connection holds it (no message) or when a statement failed (reported;
    // `falhou`, when given, tells the two apart).
    static bool Utilizador_Entrada(const QString &strUtilizador, bool *falhou = nullptr);
    enum class EstadoPresenca { EmUso, Livre, Desconhecido };
    // Whether some connection holds the login's presence, read on `LigacaoGeral` or, when it is
    // closed, on a private connection with the login values (its failure shown). Desconhecido
    // (reported) when it cannot be read: the login window then refuses.
    static EstadoPresenca Utilizador_EmUso(const QString &strUtilizador);
    // Ends the presence on `LigacaoGeral`, letting go only of what this connection holds;
    // nothing visible (not even a server warning) when there is none.
    static void Utilizador_Saida(const QString &strUtilizador);
    // The access right of `UtilizadorActual` ("SUPERVISOR", "SA" and a superuser of the server
    // always pass) to a screen, or to a control of it when strNomeObjecto is given; refused
    // (with the message when asked) when no row allows it. Read errors reach the caller (RuntimeError).
    static bool Acesso(const QString &strNomeForm, const QString &strCaptionForm, const QString &strNomeObjecto,
                       bool blnMostraMensagem = true);
    // An ordinary table `strTabela` (letters, digits and "_" only) with an identity key
    // `numregisto` and its primary key "prk_" + name; dropped by the second. False on any
    // failure, no message.
    static bool Cria_Tabela_Temporaria(const Ligacao &Connectass, const QString &strTabela);
    static bool Elimina_Tabela_Temporaria(const Ligacao &Connectass, const QString &strTabela);

    // --- Per-user settings (mervo_config.cpp) ---
    // The value's type names the stored type: Moeda "Currency", qint32 "Long", float "Single",
    // qint16 "Integer", double "Double", bool "Boolean", anything else "String" (its text; an
    // empty QVariant ""). One row per login, screen and key (the first one found is updated).
    // False, with nothing changed and no message, on a Null value, a closed `LigacaoGeral` or
    // any database error; the caller's transaction stays usable.
    static bool UtilConfig_Div_Guarda_bln(const QString &strUtilizador, const QString &strNomeForme,
                                          const QString &strChave, const QVariant &Conteudo);
    // The stored value with its saved type; "" when nothing is stored; strDefault (when valid)
    // in place of "" or a blank text. An empty QVariant while `LigacaoGeral` is closed. A read
    // failure, a Null content or a content that is not a number of its type throws RuntimeError.
    static QVariant UtilConfig_Div_Retorna_var(const QString &strUtilizador, const QString &strNomeForme,
                                               const QString &strChave, const QVariant &strDefault = QVariant());

    // --- Record and table copying (mervo_copia.cpp) ---
    // Copies a row (key "Record" for PDOCUMENTOS, "ID" for PCAMPOS, else NumRegisto) into
    // strTabelaDestino (blank: the same table, written back) on connLiga (empty: `LigacaoGeral`,
    // written back), every column but the keys and strCampoExcepcao (any case). Returns the new
    // row's numregisto. A missing row and database errors throw RuntimeError.
    static qint64 ReplicaRegistoNormal(const QString &strTabela, qint64 lngNumRegisto, const QString &strCampoExcepcao,
                                       QString &strTabelaDestino, Ligacao &connLiga);
    static qint64 ReplicaRegistoNormal(const QString &strTabela, qint64 lngNumRegisto,
                                       const QString &strCampoExcepcao = QString(),
                                       const QString &strTabelaDestino = QString(), const Ligacao &connLiga = Ligacao());
    // Appends the rows of `SELECT * FROM strTabela strSQL` on connOrigem to the same table on
    // ConnDestino (keys left to the destination), stepping the bar (may be null). Always False;
    // errors throw RuntimeError.
    static bool Transfere_Tabelas(const QString &strTabela, const FragmentoSql &strSQL, const Ligacao &connOrigem,
                                  const Ligacao &ConnDestino, class QProgressBar *prgBarrita);
    // strCaminhoDestino + "/" + strNomeTabela + ".xml" (an older file removed first) in the
    // rowset persistence format, rows ordered by numregisto, filtered by "numregisto > 0" +
    // strSQL_Adicional when that is not blank. True when a file was written; False, with no
    // file, when there is no row or anything fails.
    static bool XML_Exportar_Tabelas_bln(const QString &strNomeTabela, const QString &strCaminhoDestino,
                                         const FragmentoSql &strSQL_Adicional = FragmentoSql());
    // Null columns of the row lngNumRegisto (0: the rows "numregisto > 0" + strSQL_AND, or every
    // row when that is blank) become 0 (numbers), false (booleans) or '' (texts); keys and
    // ConfPassa, dates and binary columns keep their Null. The main window's bar shows the run
    // when asked for. Every failure ignored.
    static void LimpaCamposNulos(const Ligacao &Coneccao, const QString &strTabela, qint64 lngNumRegisto,
                                 const FragmentoSql &strSQL_AND = FragmentoSql(), bool blnMostra_prgMenu = true);
    // Whether the connection's schema has the table (any case); False on any failure.
    static bool Ver_Se_Existe_Tabela_bln(const QString &strNomeTabela, const Ligacao &conn);
    // " and (X=? or X=?) " with the non-blank pieces of the list as values; empty when none.
    static FragmentoSql Gerar_SQL(const QString &strLista, const QString &strSeparador, const QString &strCampo);

    // --- Services for other products' data -----------------------------------------------
    // These read tables of the invoicing, stock, cash and bank products that this program's
    // schema does not create. A connection argument that is empty or closed is replaced by
    // `LigacaoGeral` (written back). Codes are bound without their trailing blanks. Members that
    // "raise" pass a failing read on as RuntimeError, with no result.

    // --- Field captions (mervo_campos.cpp) ---
    // The caption of a column or table name (compared in capitals; "AFECTA..." and "VENDEDOR..."
    // by their beginning); the name itself, exactly as passed, when none is known.
    static QString Campos_Equivalencias_str(const QString &strNomeCampo);

    // --- Exchange rates and VAT (mervo_cambios.cpp) ---
    // The base currency code: "" in this program; other products set it.
    QString MoedaBase() const;
    void DefineMoedaBase(const QString &codigo);
    // varValor (a whole number, Moeda, ValorDecimal, double or number text) converted from
    // ("-": value / base rate x rate) or to ("+": value / rate x base rate) the currency
    // strCambio. A blank strCambio becomes the base code (written back); the base currency
    // itself gives the value unconverted. Rates: cambios.valor rounded to an amount; a missing
    // row counts as 1 for the base currency only. Nothing for another direction, a value that
    // is no number, a missing or unreadable rate, Null or 0.
    std::optional<ValorDecimal> ConverteCambio_SEIS_Decimais(const QVariant &varValor, QString &strCambio,
                                                             const QString &Sentido);
    // Intra-community VAT: amount x TabIva.TaxaInerente %, rounded (Arredonda_Moeda) with the
    // decimals and mode of the client ("C"), supplier ("F") or cash desk ("CX"); whole units
    // when none applies. 0 without a row or rate. Raises.
    static Moeda IVA_IntraComunitario_cur(const QString &strTabIva, Moeda curValorIncid, const QString &strCliFor,
                                          const QString &strTerceiro, Ligacao &connLiga);
    // VAT at TabIva.Taxa %; when the code's VAT is included, curValorIncid first becomes the net
    // amount (written back). 0, amount unchanged, without a row or rate. Raises.
    static Moeda IVA_Calcular_IVA_cur(const QString &strTabIva, Moeda &curValorIncid, Ligacao &connLiga);
    void ForcaLerArredCliFor();

    // --- Document and record checks (mervo_documentos.cpp) ---
    // True when the action may go on. Table and column names passed in must be plain names
    // (RuntimeError 5 otherwise). Refusals are shown through the prompter as each says.
    // The record's situation (column strCampoSit, "Situacao" when blank, trimmed, written back)
    // allows movements; a record or situation that cannot be read refuses.
    static bool Situacao_bln(const QString &strTabela, QString &strCampoSit, const FragmentoSql &strAnd_SQL,
                             bool blnMostraMensagens, const QString &strTitulo = QString());
    // The document is not settled by (nor, when asked, is itself) an automatic receipt. Raises.
    static bool Eliminar_Doc_Ver_LINREC(const QString &strTipo, const QString &strNumero, const QString &strAno,
                                        bool blnProc_Atribuicao);
    // A cash ("CA") or bank ("BA") movement that reflects another document may not be deleted
    // by a user whose settings forbid it; the reason lands in ByRefMsg ("" otherwise). Raises.
    static bool Pode_Eliminar_Documento_Refletido_bln(const QString &strModulo_CA_BA, const QString &strUtilizador,
                                                      const QString &strTipo, const QString &strNumero,
                                                      const QString &strAno, qint64 lngNumRegisto, bool ShowMsg,
                                                      QString &ByRefMsg);
    // A document holds at most four VAT codes (strTabIva upper-cased, written back). Raises.
    static bool Ver_4_Ivas_MovProduto_bln(QString &strTabIva, const QString &strTipo, const QString &strNumero,
                                          const QString &strAno, const QString &strTerceiro, const QString &strCliFor,
                                          const QString &strUtilizador, Ligacao &connLiga);
    // A document's VAT codes belong to one VAT zone (when ParamGeral.ControlaIVA_FAF is "1"). Raises.
    static bool Ver_Zonas_IVA_MovProduto_bln(const QString &strTipo, const QString &strNumero, const QString &strAno,
                                             const QString &strTerceiro, const QString &strCliFor,
                                             const QString &strUtilizador, Ligacao &connLiga);
    // No document of the type and year has a later date and a lower number (when the user's
    // MensagemCompara_Numero_Data is "1"); the reason lands in strByRefMensagem. An unknown
    // module raises 5, a number that is not whole 13, a failing read its error.
    static bool Ver_Compara_Numero_Data_bln(const QString &strModulo, const QString &strTipo, const QString &strNumero,
                                            const QString &strPData, bool blnShowMensagem, QString &strByRefMensagem);

    // --- Payment references and taxpayer numbers (mervo_contribuinte.cpp) ---
    // The last seven characters of the document number and two check digits over them and the
    // total in cents; "" for a negative total or one of a million or more.
    static QString CheckDigit_MB(const QString &strNumDocumento, Moeda curTotalDoc);
    static bool VerContribuinteComLetras(const QString &strContribuinte, bool blnMostraMSG);
    // Warns when another client ("C...") or supplier ("F...") of the country has the number.
    static void VerContribuinte(const QString &strCliFor, const QString &strCodigoIgnorar,
                                const QString &strContribuinte, const QString &strPais);

    // --- Barcodes (mervo_codigos_barras.cpp); "" while ParamGeral.CodigoBarras is not "1" ---
    // The product's barcode; without one (and unless blnApenasLeitura) the next "654321" + nine
    // digits, numbered under a lock in the caller's transaction or one of its own. A Null
    // product and failures raise.
    static QString CodigoBarras_Retorna_NovoCodigoBarras(const QVariant &strCodigoProduto, bool blnApenasLeitura,
                                                         Ligacao &connLiga);
    static QString CodigoBarras_Retorna_CodigoProduto(const QString &strCodigoBarras);

private:
    QString m_moedaBase;
    QString m_arredCliFor;
};

