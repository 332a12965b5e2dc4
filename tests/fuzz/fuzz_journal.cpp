// Fuzz target: arbitrary bytes read as a journal of unsaved changes, as the
// editor reads one it finds on start. Whatever is taken must be within the
// ranges the editor's effects accept, and must write and read back the same.

#include "editjournal.h"

#include "gauss.h"
#include "median.h"
#include "rotate.h"
#include "sharpen.h"
#include "waves.h"
#include "zoom.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Closed range: both ends pass, and NaN or an infinity never does, whatever the bounds are.
bool within(double value, double minimum, double maximum)
{
    return std::isfinite(value) && value >= minimum && value <= maximum;
}

// Checks each parameter that an effect uses against the range its effect header declares; Zoom and
// Rotate check both fields, Waves checks the length in value and the amplitude in other, and the
// three stretch effects take no parameter, so any values pass.
bool acceptable(const editjournal::Step &step)
{
    using editjournal::Effect;
    switch (step.effect) {
    case Effect::Zoom:
        return within(step.value, effects::zoomPercent.minimum, effects::zoomPercent.maximum)
               && within(step.other, effects::zoomPercent.minimum, effects::zoomPercent.maximum);
    case Effect::Resample:
        return within(step.value, effects::zoomPercent.minimum, effects::zoomPercent.maximum);
    case Effect::Rotate:
        return within(step.value, effects::rotationDegrees.minimum, effects::rotationDegrees.maximum)
               && within(step.other, effects::rotationDegrees.minimum, effects::rotationDegrees.maximum);
    case Effect::Gauss:
        return within(step.value, effects::gaussSigma.minimum, effects::gaussSigma.maximum);
    case Effect::Median:
        // The size must also be a whole odd number: 5 passes, while 4 (even) and 5.5 (not whole)
        // fail even when inside the range.
        return within(step.value, effects::medianSize.minimum, effects::medianSize.maximum)
               && std::trunc(step.value) == step.value && int(step.value) % 2 == 1;
    case Effect::Sharpen:
        return within(step.value, effects::sharpenStrength.minimum, effects::sharpenStrength.maximum);
    case Effect::Waves:
        // A length of zero is refused even if the declared range includes it.
        return within(step.value, effects::waveLength.minimum, effects::waveLength.maximum) && step.value != 0.0
               && within(step.other, effects::waveAmplitude.minimum, effects::waveAmplitude.maximum);
    case Effect::GrayWorld:
    case Effect::Linear:
    case Effect::Channel:
        return true;
    }
    // Reached only for an effect value that the switch does not name.
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    editjournal::Content content;
    QString why;
    // A refusal is an expected outcome, but it must carry a reason; an empty reason aborts so that
    // libFuzzer keeps the input as a crash.
    if (!editjournal::parse(bytes, content, &why)) {
        if (why.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    // Whatever parse accepts must keep these bounds: position within 0..steps.size(),
    // savedPosition within -1..steps.size(), a 32-byte SHA-256 digest, and a non-negative file
    // size.
    if (content.position < 0 || content.position > content.steps.size() || content.savedPosition < -1
        || content.savedPosition > content.steps.size() || content.sha256.size() != 32 || content.fileSize < 0)
        std::abort();
    for (const editjournal::Step &step : content.steps)
        if (!acceptable(step))
            std::abort();
    editjournal::Content again;
    // Round trip: writing the content back to JSON and parsing it again must succeed and give an
    // equal Content, so no field may be lost or changed on writing.
    if (!editjournal::parse(editjournal::toJson(content), again, &why) || !(again == content))
        std::abort();
    return 0;
}
