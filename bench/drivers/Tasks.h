#pragma once

#include <QStringList>
#include <functional>
#include <map>
#include <string>

using Task = std::function<int(const QStringList& args)>;
std::map<std::string, Task>& tasks();

struct TaskRegistration
{
    TaskRegistration(const char* name, Task task) { tasks()[name] = std::move(task); }
};
