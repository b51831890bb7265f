#include "game/play/GameScene.h"

void GameSceneLoader::LoadOther() { framework::VSceneLoader::LoadOther(); }

void GamingSceneLoader::LoadOther() { GameSceneLoader::LoadOther(); }
