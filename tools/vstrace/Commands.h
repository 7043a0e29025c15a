#pragma once
#include "EngineSession.h"
#include "Options.h"

// Each returns the program's exit code.
int ListCommand(CEngineSession& session);
int ScanCommand(CTraceEngine& engine, CEngineSession& session, const Options& options);
int CleanCommand(CTraceEngine& engine, CEngineSession& session, const Options& options);
int ShredCommand(CTraceEngine& engine, CEngineSession& session, const Options& options);
