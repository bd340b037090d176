// The change-password dialog as a person meets it: its fields, the keyboard, the close box, and
// ShowAlteraPwd around the look-up.
#include "shell/frm_login_altera_pwd.h"
#include "support/main_teste.h"

#include "app/decora_form.h"
#include "support/recording_prompter.h"
#include "util/sessao.h"
#include "util/teclado.h"

#include "services/apoio_outros_produtos.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Searches the whole tree of children for one whose type and object name both match, and gives
// null when there is none. The tests use the result without a check, so a control renamed in the
// dialog stops the run instead of failing a comparison.
template <typename T>
T *filho(QWidget *w, const char *nome)
{
    return w->findChild<T *>(QString::fromLatin1(nome));
}

} // namespace

// Each test builds its own dialog, finds its controls by object name and drives them with
// simulated keys and clicks. Where a message is expected or ruled out, a RecordingPrompter
// declared before the dialog collects it in `calls`. The first three tests need no database; the
// last one fills the shared login state and goes through the static entry point.
class TstFrmLoginAlteraPwd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The key filter is made once before the first test and kept for the whole run; no test refers
    // to it again, it only has to exist.
    void initTestCase() { m_teclado = std::make_unique<FiltroTeclado>(); }
    void cleanupTestCase() { m_teclado.reset(); }

    void controlos()
    {
        // Declared before the dialog that receives it, so it is destroyed after it.
        AlteracaoPassword semLigacao;
        frmLogin_AlteraPwd d(semLigacao);
        QCOMPARE(d.windowTitle(), QStringLiteral("Alteração de Password"));
        QCOMPARE(d.size(), QSize(487, 276));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(d.minimumSize(), d.maximumSize());
        // The mask is non-zero if either button is present, so this passes only when both are
        // absent.
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(d.font().pointSizeF(), 9.75);
        auto *cabecalho = filho<QLabel>(&d, "Label1_1");
        QCOMPARE(cabecalho->text(), QStringLiteral("Por favor altere a sua password"));
        QCOMPARE(cabecalho->font().pointSizeF(), 13.5);
        QVERIFY(cabecalho->font().bold());
        QCOMPARE(cabecalho->alignment(), Qt::AlignCenter);
        QStringList rotulos;
        for (const char *n : {"Label1_0", "Label2", "Label3", "Label4"})
            rotulos << filho<QLabel>(&d, n)->text();
        // The space at the end of "Nova Password " is part of the expected text.
        QCOMPARE(rotulos, (QStringList{QStringLiteral("Utilizador"), QStringLiteral("Password Atual"),
                                       QStringLiteral("Nova Password "), QStringLiteral("Confirmação")}));

        QVERIFY(filho<QLineEdit>(&d, "txtLogin")->isReadOnly());
        for (const char *n : {"txtLogin", "txtPwdAct", "txtPwdNew", "txtPwdConf"}) {
            auto *e = filho<QLineEdit>(&d, n);
            QCOMPARE(e->maxLength(), 128);
            QCOMPARE(e->property("Tag").toString(), QStringLiteral("1"));
            // QByteArray makes this a comparison of contents; two bare `const char *` would
            // compare addresses.
            const bool password = QByteArray(n) != "txtLogin";
            QCOMPARE(e->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal);
            // 42 is the character code of "*". Comparing with `password` checks both ways: the
            // three password boxes must carry the style and the login box must not.
            QCOMPARE(e->styleSheet().contains(QStringLiteral("lineedit-password-character: 42")), password);
        }
        for (const char *n : {"cmdGravar", "cmdCancelar"}) {
            auto *b = filho<QPushButton>(&d, n);
            // In a QDialog an auto-default button can take Enter even while a text box has the
            // focus. Both properties must be off for Enter to walk the fields.
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
            QVERIFY(b->property(PropriedadeGraphical).toBool());
            QCOMPARE(b->property("Tag").toString(), QStringLiteral("1"));
        }
        QCOMPARE(filho<QPushButton>(&d, "cmdGravar")->text(), QStringLiteral("&Gravar"));
        QCOMPARE(filho<QPushButton>(&d, "cmdCancelar")->text(), QStringLiteral("&Cancelar"));
    }

    // Enter walks the boxes and Tab the rest of the order; Esc goes back and never closes.
    void teclado()
    {
        RecordingPrompter p;
        AlteracaoPassword semLigacao;
        frmLogin_AlteraPwd d(semLigacao);
        d.show();
        d.activateWindow();
        // There is no focus widget until the window is active, so nothing about the focus can be
        // checked before this wait.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto *actual = filho<QLineEdit>(&d, "txtPwdAct");
        QTRY_COMPARE(QApplication::focusWidget(), actual);

        QStringList percurso;
        // Notes the focused control before pressing the key, so the list holds where each key was
        // pressed and not where it led. The place reached by the last key needs its own check.
        const auto anda = [&](Qt::Key tecla, int vezes) {
            for (int i = 0; i < vezes; ++i) {
                percurso << QApplication::focusWidget()->objectName();
                QTest::keyClick(QApplication::focusWidget(), tecla);
                // Lets a focus change that was queued take effect before the next turn reads the
                // focus.
                QApplication::processEvents();
            }
        };
        // Three Enters leave the three password boxes and arrive at "cmdGravar"; three Tabs then
        // leave "cmdGravar", "cmdCancelar" and "txtLogin". The sixth key closes the circle at
        // "txtPwdAct".
        anda(Qt::Key_Return, 3);
        anda(Qt::Key_Tab, 3);
        QCOMPARE(percurso, (QStringList{QStringLiteral("txtPwdAct"), QStringLiteral("txtPwdNew"),
                                        QStringLiteral("txtPwdConf"), QStringLiteral("cmdGravar"),
                                        QStringLiteral("cmdCancelar"), QStringLiteral("txtLogin")}));
        // Enter in the confirmation box only moved to the button: had it pressed it, the blank
        // boxes would have brought a message.
        QVERIFY(p.calls.isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), actual);

        // Esc goes back a field; in the first one it does nothing.
        filho<QLineEdit>(&d, "txtPwdNew")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), actual);
        QTest::keyClick(actual, Qt::Key_Escape);
        // Gives a late focus change or close the chance to happen; without it the checks that
        // nothing changed could pass too early.
        QApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), actual);
        QVERIFY(d.isVisible());
        QVERIFY(p.calls.isEmpty());

        // Enter on the focused button presses it, as every button of the program.
        filho<QPushButton>(&d, "cmdGravar")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The boxes are still blank, so pressing the button must bring exactly one message.
        QTRY_COMPARE(p.calls.size(), 1);
        QCOMPARE(p.calls[0].mensagem, QStringLiteral("Não são permitidas passwords em branco (vazias)!"));
        QTRY_COMPARE(QApplication::focusWidget(), filho<QLineEdit>(&d, "txtPwdNew"));
        QVERIFY(d.isVisible());
        actual->setFocus();
        QApplication::processEvents();

        // The boxes show "*" and take what is typed (an apostrophe as a back-quote).
        QTest::keyClicks(actual, QStringLiteral("ab"));
        QTest::keyClick(actual, Qt::Key_Apostrophe, Qt::NoModifier);
        // The replaced character may arrive after the key event, hence the wait. The "c" typed
        // next shows that the cursor stayed at the end: "ab", back-quote and "c" make four
        // characters, shown as four asterisks.
        QTRY_COMPARE(actual->text(), QStringLiteral("ab`"));
        QTest::keyClicks(actual, QStringLiteral("c"));
        QCOMPARE(actual->text(), QStringLiteral("ab`c"));
        QCOMPARE(actual->displayText(), QStringLiteral("****"));
    }

    void recusaDevolveFocoANovaPassword()
    {
        RecordingPrompter p;
        AlteracaoPassword semLigacao;
        frmLogin_AlteraPwd d(semLigacao);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Both boxes are filled, and differently, so the refusal is about the confirmation and not
        // about blanks. The current password stays empty and does not change the message.
        filho<QLineEdit>(&d, "txtPwdNew")->setText(QStringLiteral("Nova"));
        filho<QLineEdit>(&d, "txtPwdConf")->setText(QStringLiteral("Outra"));
        filho<QPushButton>(&d, "cmdGravar")->click();
        QCOMPARE(p.calls.size(), 1);
        QCOMPARE(p.calls[0].mensagem, QStringLiteral("A password introduzida não corresponde à confirmação!"));
        QTRY_COMPARE(QApplication::focusWidget(), filho<QLineEdit>(&d, "txtPwdNew"));
        // The refused text comes back selected, so the next key typed replaces it.
        QTRY_COMPARE(filho<QLineEdit>(&d, "txtPwdNew")->selectedText(), QStringLiteral("Nova"));
        QVERIFY(d.isVisible());
        QVERIFY(d.cancelado());
    }

    void fecharECancelar()
    {
        AlteracaoPassword semLigacao;
        {
            // The inner block destroys this dialog before the second one is built on the same
            // object.
            frmLogin_AlteraPwd d(semLigacao);
            d.show();
            QVERIFY(d.close());
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QVERIFY(d.cancelado());
        }
        frmLogin_AlteraPwd d(semLigacao);
        d.show();
        filho<QPushButton>(&d, "cmdCancelar")->click();
        QVERIFY(!d.isVisible());
        QVERIFY(d.cancelado());
    }

    // ShowAlteraPwd: no dialog for a login without a row; the dialog closed gives False.
    void showAlteraPwd()
    {
        const TestCluster &c = TestCluster::get();
        BaseOutrosProdutos base(QStringLiteral("frm_altera_pwd"), QStringLiteral("frm_altera_pwd"));
        // Both "%1" marks take the same name: once as the login stored in the row, once as the
        // role allowed to read the table.
        base.exec(QStringLiteral("INSERT INTO utilizador VALUES ('U1', '%1', 'x', 1);"
                                 "GRANT SELECT ON utilizador TO \"%1\"")
                      .arg(c.peerUser));
        // ShowAlteraPwd receives only a login; server, database and account are set in this state,
        // which the whole process shares.
        EstadoLogin &e = EstadoLogin::actual();
        e.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
        e.BaseDadosActual = base.db().name();
        e.UtilizadorActual = c.peerUser;
        e.TipoAutenticacao = QStringLiteral("WIN");

        RecordingPrompter p;
        QVERIFY(!frmLogin_AlteraPwd::ShowAlteraPwd(QStringLiteral("ninguem")));
        QCOMPARE(p.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(p.calls[0].mensagem, QStringLiteral("O utilizador ninguem não existe criado nesta empresa!"));

        QString loginMostrado;
        // ShowAlteraPwd returns only once its dialog is closed, so the closing has to be queued
        // beforehand and runs inside the dialog's own event loop. The login is copied first
        // because the dialog is out of reach afterwards.
        QTimer::singleShot(0, this, [&] {
            QWidget *d = QApplication::activeModalWidget();
            QVERIFY(d);
            loginMostrado = filho<QLineEdit>(d, "txtLogin")->text();
            d->close();
        });
        // The name is asked for in capitals and must show as stored: "maria" asked for as "MARIA"
        // still shows "maria". The look-up therefore ignores case.
        QVERIFY(!frmLogin_AlteraPwd::ShowAlteraPwd(c.peerUser.toUpper()));
        QCOMPARE(loginMostrado, c.peerUser);
    }

private:
    std::unique_ptr<FiltroTeclado> m_teclado;
};

// The .moc include below is needed because a class with Q_OBJECT is declared in a .cpp file.
ZELVANI_TEST_MAIN(TstFrmLoginAlteraPwd)
#include "tst_frm_login_altera_pwd.moc"
