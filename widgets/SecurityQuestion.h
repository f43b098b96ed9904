#pragma once

#include <QString>
#include <functional>

namespace velmar::widgets {

// The security sum that every program's sign-in asks after repeated failures.
// After this many failed attempts in a row every attempt asks the sum first.
inline constexpr int kFailuresBeforeQuestion = 5;
bool needsSecurityQuestion(int failCount);
QString securityPrompt(int a, int b);
// The answer is read as a whole number, anything unreadable counting as 0.
bool securityAnswerCorrect(const QString &answer, int a, int b);
// Asks the sum of two numbers drawn by random(15) (0..14) in an input box
// "Проверка безопасности"; true when the answer is right.
bool askSecuritySum(const std::function<int(int bound)> &random);

} // namespace velmar::widgets
