// A second ZCS start hands over to the running one and ends.
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainForm.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "tests/ampcontrol/forms/SimAmpTransport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

using zcs::InstallHandOver;
using zcs::TAmpCtrlMainForm;
using zcs::ZCSInstanceName;

namespace {

TEST(ZcsHandOver, SecondStartHandsItsArgumentToTheFirstAndEnds) {
    // In the case's runtime folder: a bare name would lie in TMPDIR, whose
    // path may be longer than a local socket's may be.
    const QByteArray name = QFile::encodeName(testsupport::RuntimeDir()) + "/zcs-test-" +
                            QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    qputenv("TAVEX_SINGLE_INSTANCE_NAME", name);
    platform::TSingleInstance instance(QString::fromLatin1(ZCSInstanceName));
    ASSERT_TRUE(instance.Start());
    zcstest::SimAmpScope sim;
    {
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(QStringLiteral("Port"), QStringLiteral("ttyS7"));
        key.Flush();
    }
    auto* form = new TAmpCtrlMainForm;
    InstallHandOver(instance);
    form->show();

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVEX_SINGLE_INSTANCE_NAME"), QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(ZCS_EXECUTABLE), {QStringLiteral("/tmp/house.ampcfg")});
    ASSERT_TRUE(second.waitForStarted(10000));
    // The first instance answers while the second waits.
    EXPECT_TRUE(testsupport::WaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(form->HandOverCount(), 1);
    EXPECT_EQ(TAmpCtrlMainForm::Windows().size(), 1);
    delete form;
    qunsetenv("TAVEX_SINGLE_INSTANCE_NAME");
}

} // namespace
