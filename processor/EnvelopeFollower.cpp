/*
 * Each step moves the envelope a fraction of the way towards the rectified input, so samples must
 * arrive one by one and in order.
 */
#include "EnvelopeFollower.h"

#include <cmath>

namespace brakmora
{

namespace
{
    float releaseFor (float sampleRate, float seconds)
    {
        // After sampleRate * seconds steps of silence the envelope has fallen to 1/e, about 37 %.
        return 1.0f - std::exp (-1.0f / (sampleRate * seconds));
    }
} // namespace

EnvelopeFollower::EnvelopeFollower (float sampleRate)
    : releaseCoefficient (releaseFor (sampleRate, 0.1f))
{
}

void EnvelopeFollower::prepare (float sampleRate)
{
    envelope = 0.0f;
    attackCoefficient = 1.0f;
    releaseCoefficient = releaseFor (sampleRate, releaseTimeSeconds);
}

float EnvelopeFollower::process (float x)
{
    const float a = std::abs (x);
    const float coefficient = a > envelope ? attackCoefficient : releaseCoefficient;
    envelope = (a - envelope) * coefficient + envelope;
    return envelope;
}

} // namespace brakmora
