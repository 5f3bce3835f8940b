/*
 * Builds three sources over the caller's six buffers and drives them from three threads, 300
 * rounds each and without pauses, so that state changes land in the middle of mixing. Each thread
 * changes a source of its own, and the last one also moves the listener. Nothing is locked here.
 * The error and the queue count are read after all three joins and before the sources are deleted.
 */
#include "support/MixerWorkload.h"

#include <thread>

MixerWorkloadResult MixerWorkload(const ALuint buffers[6])
{
    ALuint player = 0, streamer = 0, fader = 0;
    alGenSources(1, &player);
    alGenSources(1, &streamer);
    alGenSources(1, &fader);
    alSourcei(player, AL_BUFFER, ALint(buffers[0]));
    alSourcei(fader, AL_BUFFER, ALint(buffers[1]));
    alSourcei(fader, AL_LOOPING, 1);
    alSourcePlay(fader);

    std::thread play(
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                alSourcePlay(player);
                if (i % 3 == 0) alSourcePause(player);
                if (i % 5 == 0) alSourceStop(player);
            }
        });
    std::thread stream(
        [&]
        {
            ALuint mine[4] = {buffers[2], buffers[3], buffers[4], buffers[5]};
            alSourceQueueBuffers(streamer, 4, mine);
            alSourcePlay(streamer);
            for (int i = 0; i < 300; ++i)
            {
                ALint processed = 0;
                alGetSourcei(streamer, AL_BUFFERS_PROCESSED, &processed);
                if (processed == 0) continue;
                ALuint done[4] = {};
                // `processed` can't exceed the four buffers queued, so `done` holds them all, and
                // requeueing the same names keeps the total at four.
                alSourceUnqueueBuffers(streamer, processed, done);
                alSourceQueueBuffers(streamer, processed, done);
                ALint state = 0;
                alGetSourcei(streamer, AL_SOURCE_STATE, &state);
                // A source that has played out its queue stops, and requeueing alone doesn't
                // restart it.
                if (state != AL_PLAYING) alSourcePlay(streamer);
            }
        });
    std::thread gains(
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                alSourcef(fader, AL_GAIN, float(i % 10) / 10.0f);
                // Pitch cycles through 0.5, 1.5, 2.5 and 3.5.
                alSourcef(fader, AL_PITCH, 0.5f + float(i % 4));
                alListener3f(AL_POSITION, float(i % 7), 0.0f, 0.0f);
            }
        });
    play.join();
    stream.join();
    gains.join();

    MixerWorkloadResult result;
    result.error = alGetError();
    alGetSourcei(streamer, AL_BUFFERS_QUEUED, &result.queued);
    const ALuint sources[3] = {player, streamer, fader};
    for (ALuint source : sources)
        alSourceStop(source);
    alDeleteSources(3, sources);
    return result;
}
