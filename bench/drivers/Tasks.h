#pragma once

#include <QStringList>
#include <functional>
#include <map>
#include <string>

using TaskBody = std::function<int(const QStringList& args)>;
struct Task
{
    TaskBody body;
    bool needsWidgets = false; // a widgets application costs start-up time the others should not pay
};
std::map<std::string, Task>& tasks();

struct TaskRegistration
{
    TaskRegistration(const char* name, TaskBody body, bool needsWidgets = false)
    {
        tasks()[name] = Task{std::move(body), needsWidgets};
    }
};
