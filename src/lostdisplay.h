#pragma once
void InstallLostDisplayHandler();
