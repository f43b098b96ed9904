/*
 * Decides when sign-in asks for a sum of two numbers, words that question and checks the answer.
 */
#include "store/shared/SignInRules.h"

namespace velmar::store {

bool needsSecurityQuestion(int failCount)
{
    // Strictly greater, so a count equal to the limit asks nothing yet.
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
    int value = answer.trimmed().toInt(&ok);
    if (!ok)
        value = 0;
    return value == a + b;
}

} // namespace velmar::store
