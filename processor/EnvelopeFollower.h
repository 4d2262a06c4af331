#pragma once

namespace brakmora
{

/** Peak follower for the output meters: instant attack, exponential release. */
class EnvelopeFollower
{
public:
    explicit EnvelopeFollower (float sampleRate);

    /** Back to silence, with the release worked out for a new rate. */
    void prepare (float sampleRate);

    /** One step; returns the new envelope. */
    float process (float x);

    float getEnvelope() const noexcept { return envelope; }

private:
    float envelope = 0.0f;
    float attackCoefficient = 1.0f;
    float releaseCoefficient = 0.0f;
    float releaseTimeSeconds = 0.1f;
};

} // namespace brakmora
