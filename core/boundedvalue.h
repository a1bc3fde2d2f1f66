#pragma once

class QVariant;

// Numbers from a store that someone else may have edited, the settings for
// one: `value` when it is a number within low..high (inclusive), otherwise
// `fallback`. NaN never is.
int intWithin(const QVariant &value, int low, int high, int fallback);
double doubleWithin(const QVariant &value, double low, double high, double fallback);
