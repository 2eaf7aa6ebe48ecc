// The editor's audio component: a thin face over the shared simple audio
// engine that remembers one sound file and a loop flag, plays that file as
// an effect when started, forwards the engine's music and effect calls, and
// silences music and effects when its owner leaves the scene or it is
// removed. An editor description configures it: "LKComAudio" preloads its
// effect, "LKBackgroundAudio" starts background music as soon as it is read.
//
// Registered with the object factory as "ComAudio"; named "LKComAudio".
// Main thread only.
#pragma once

#include <string>

#include "lark/scene/Component.h"
#include "lark/scene/PlayableProtocol.h"

namespace larkstudio {

class ComAudio : public lark::Component, public lark::PlayableProtocol {
public:
    static ComAudio* create();
    // The object factory's creator.
    static lark::Ref* createInstance();

    ComAudio();
    ~ComAudio() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;
    // Reads a SceneComponentData (see there and readComponentDescription):
    // the class name, the name, the file data with resource type 0 and the
    // loop flag (binary: child 5). A description that plays nothing (no
    // path, or a class name other than the two above) reads as success in
    // binary form and as failure in JSON.
    bool loadSettings(void* data) override;

    // Plays the file as an effect with the loop flag and remembers its id.
    void start() override;
    // Stops the effect start() began.
    void stop() override;

    // Ends the shared audio engine.
    void end();
    void preloadBackgroundMusic(const char* filePath);
    void playBackgroundMusic(const char* filePath, bool loop);
    void playBackgroundMusic(const char* filePath);
    void playBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect(const char* filePath, bool loop);
    unsigned int playEffect(const char* filePath);
    unsigned int playEffect();
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* filePath);
    void unloadEffect(const char* filePath);

    void setFile(const char* filePath);
    const char* getFile() const { return _filePath.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool isLoop() const { return _loop; }
    unsigned int getStartedEffectId() const { return _startedSoundId; }

private:
    void silence();

    std::string _filePath;
    bool _loop = false;
    unsigned int _startedSoundId = 0;
};

}  // namespace larkstudio
