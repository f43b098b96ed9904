/*
 * Decides when the sum is due, asks it in an input box and compares the typed number with the
 * expected total.
 */
#include "widgets/SecurityQuestion.h"

#include "widgets/Dialogs.h"

namespace velmar::widgets {

bool needsSecurityQuestion(int failCount)
{
    // With the limit at 5, a count of 5 does not ask yet and 6 does.
    return failCount > kFailuresBeforeQuestion;
}

QString securityPrompt(int a, int b)
{
    return QStringLiteral("Введите сумму чисел ") + QString::number(a) + QStringLiteral(" и ") +
           QString::number(b);
}

bool securityAnswerCorrect(const QString &answer, int a, int b)
{
    bool ok = false;
    // Spaces around the number are accepted.
    int value = answer.trimmed().toInt(&ok);
    if (!ok)
        value = 0;
    return value == a + b;
}

bool askSecuritySum(const std::function<int(int bound)> &random)
{
    const int a = random(15);
    const int b = random(15);
    const std::optional<QString> answer =
        dialogs().inputBox(QStringLiteral("Проверка безопасности"), securityPrompt(a, b), QString());
    return securityAnswerCorrect(answer.value_or(QString()), a, b);
}

} // namespace velmar::widgets
