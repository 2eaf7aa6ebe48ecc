/*
 * Forwards sound calls to the shared SimpleAudioEngine and keeps three pieces of state of its own:
 * a file path, a loop flag and the id start() got back. The preload calls fill in the path and the
 * overloads without a path read it, so a preload or setFile() comes before them. loadSettings()
 * takes the same route from an editor description. Because the engine is shared, volume and
 * stop-all calls also reach sounds begun elsewhere.
 */
#include "lark/studio/ComAudio.h"

#include "lark/audio/SimpleAudioEngine.h"
#include "lark/platform/FileUtils.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/SceneComponentData.h"

namespace larkstudio {

namespace {

using LarkSound::SimpleAudioEngine;

// The file data of an audio description is its fifth child; the loop flag
// follows it.
constexpr int kAudioFileDataChild = 4;
constexpr int kAudioLoopChild = 5;

// Asked for again on each call, so the component holds no engine pointer that could outlive end().
SimpleAudioEngine* engine() {
    return SimpleAudioEngine::getInstance();
}

}  // namespace

ComAudio* ComAudio::create() {
    return lark::createAutoreleased<ComAudio>();
}

lark::Ref* ComAudio::createInstance() {
    return create();
}

ComAudio::ComAudio() {
    _name = "LKComAudio";
}

ComAudio::~ComAudio() = default;

bool ComAudio::init() {
    return true;
}

void ComAudio::onEnter() {}

void ComAudio::onAdd() {}

void ComAudio::onExit() {
    silence();
}

void ComAudio::onRemove() {
    silence();
}

// Every effect stops, also those other components started.
void ComAudio::silence() {
    // True asks the engine to release the music data too; stopBackgroundMusic() without an
    // argument passes false.
    engine()->stopBackgroundMusic(true);
    engine()->stopAllEffects();
}

bool ComAudio::loadSettings(void* data) {
    const auto* sceneData = static_cast<const SceneComponentData*>(data);
    ComponentDescription description;
    if (!readComponentDescription(sceneData, kAudioFileDataChild, "ComAudio", &description)) {
        return false;
    }
    // An absent resource type compares unequal to 0, so it fails here just like a wrong one.
    if (!description.path || description.resourceType != 0) {
        return false;
    }
    bool loop = false;
    // The flag is read as text in binary form and as a number in JSON; either way nonzero means
    // loop. A missing JSON member counts as 0, while a missing binary child fails the load.
    if (description.binary) {
        const BinaryDataNode* loopNode = componentChild(*sceneData, kAudioLoopChild);
        if (loopNode == nullptr) {
            return false;
        }
        loop = decimalValue(loopNode->getValue(sceneData->document)) != 0;
    } else {
        loop = JsonValueHelper::getInstance()->getInt(*sceneData->json, "loop", 0) != 0;
    }
    // What a description that names no sound reads as.
    const bool readingResult = description.binary;
    // The name is set before the path is examined, so a description that plays nothing still
    // renames the component.
    setName(description.name.value_or(description.className));
    if (description.path->empty()) {
        return readingResult;
    }
    const std::string filePath = lark::FileUtils::getInstance()->fullPathForFilename(*description.path);
    if (description.className == "LKBackgroundAudio") {
        preloadBackgroundMusic(filePath.c_str());
        // Must follow the preload, which resets _loop to false. With a loop value of 1 the flag
        // goes false, then true, and a later playBackgroundMusic() loops as described.
        _loop = loop;
        playBackgroundMusic(filePath.c_str(), loop);
        return true;
    }
    if (description.className == "LKComAudio") {
        // Nothing sounds yet: the path is remembered here and start() plays it.
        preloadEffect(filePath.c_str());
        return true;
    }
    return readingResult;
}

// Overwrites the previous id, so stop() acts on the latest effect started this way.
void ComAudio::start() {
    _startedSoundId = playEffect();
}

void ComAudio::stop() {
    engine()->stopEffect(_startedSoundId);
}

void ComAudio::end() {
    SimpleAudioEngine::end();
}

// Also makes this file the remembered one and clears the loop flag, so a caller that wants looping
// calls setLoop(true) afterwards.
void ComAudio::preloadBackgroundMusic(const char* filePath) {
    engine()->preloadBackgroundMusic(filePath);
    setFile(filePath);
    _loop = false;
}

void ComAudio::playBackgroundMusic(const char* filePath, bool loop) {
    engine()->playBackgroundMusic(filePath, loop);
}

void ComAudio::playBackgroundMusic(const char* filePath) {
    engine()->playBackgroundMusic(filePath, false);
}

void ComAudio::playBackgroundMusic() {
    engine()->playBackgroundMusic(_filePath.c_str(), _loop);
}

void ComAudio::stopBackgroundMusic(bool releaseData) {
    engine()->stopBackgroundMusic(releaseData);
}

void ComAudio::stopBackgroundMusic() {
    engine()->stopBackgroundMusic(false);
}

void ComAudio::pauseBackgroundMusic() {
    engine()->pauseBackgroundMusic();
}

void ComAudio::resumeBackgroundMusic() {
    engine()->resumeBackgroundMusic();
}

void ComAudio::rewindBackgroundMusic() {
    engine()->rewindBackgroundMusic();
}

bool ComAudio::willPlayBackgroundMusic() {
    return engine()->willPlayBackgroundMusic();
}

bool ComAudio::isBackgroundMusicPlaying() {
    return engine()->isBackgroundMusicPlaying();
}

float ComAudio::getBackgroundMusicVolume() {
    return engine()->getBackgroundMusicVolume();
}

void ComAudio::setBackgroundMusicVolume(float volume) {
    engine()->setBackgroundMusicVolume(volume);
}

float ComAudio::getEffectsVolume() {
    return engine()->getEffectsVolume();
}

void ComAudio::setEffectsVolume(float volume) {
    engine()->setEffectsVolume(volume);
}

// The other two overloads end up here, so effects played through the component share the same
// three fixed trailing values.
unsigned int ComAudio::playEffect(const char* filePath, bool loop) {
    return engine()->playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int ComAudio::playEffect(const char* filePath) {
    return playEffect(filePath, false);
}

unsigned int ComAudio::playEffect() {
    return playEffect(_filePath.c_str(), _loop);
}

void ComAudio::pauseEffect(unsigned int soundId) {
    engine()->pauseEffect(soundId);
}

void ComAudio::pauseAllEffects() {
    engine()->pauseAllEffects();
}

void ComAudio::resumeEffect(unsigned int soundId) {
    engine()->resumeEffect(soundId);
}

void ComAudio::resumeAllEffects() {
    engine()->resumeAllEffects();
}

void ComAudio::stopEffect(unsigned int soundId) {
    engine()->stopEffect(soundId);
}

void ComAudio::stopAllEffects() {
    engine()->stopAllEffects();
}

void ComAudio::preloadEffect(const char* filePath) {
    engine()->preloadEffect(filePath);
    setFile(filePath);
    _loop = false;
}

void ComAudio::unloadEffect(const char* filePath) {
    engine()->unloadEffect(filePath);
}

// Null becomes an empty path, since a std::string cannot be assigned from a null pointer.
void ComAudio::setFile(const char* filePath) {
    _filePath = filePath != nullptr ? filePath : "";
}

}  // namespace larkstudio
