#pragma once
// Console report as usual, plus each run's time per iteration kept by name, so a benchmark
// program can end with ratios between timings taken in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            {
                m_times[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
                m_cpuTimes[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // Mean time per iteration of the named run, in the run's time unit; 0 when it did not run.
    double Time(const std::string& name) const { return Mean(m_times, name); }
    // The same for the CPU time of the thread that ran it: steadier on a shared machine.
    double CpuTime(const std::string& name) const { return Mean(m_cpuTimes, name); }

    // Time(numerator) / Time(denominator); 0 when either did not run.
    double Ratio(const std::string& numerator, const std::string& denominator) const
    {
        const double top = Time(numerator), bottom = Time(denominator);
        return top > 0 && bottom > 0 ? top / bottom : 0;
    }
    // The same from CPU times.
    double CpuRatio(const std::string& numerator, const std::string& denominator) const
    {
        const double top = CpuTime(numerator), bottom = CpuTime(denominator);
        return top > 0 && bottom > 0 ? top / bottom : 0;
    }

    // One line of a closing table: its label, and the two runs whose ratio it prints.
    struct Line
    {
        const char* label;
        const char* numerator;
        const char* denominator;
    };
    // Prints the table's heading and one line per ratio whose runs both ran, labels padded to
    // `width` characters.
    void PrintRatios(std::initializer_list<Line> lines, int width) const
    {
        std::printf("\ntime / baseline time, same run (below 1: faster than the baseline)\n");
        for (const Line& line : lines)
        {
            const double ratio = Ratio(line.numerator, line.denominator);
            if (ratio > 0) std::printf("%-*s %7.2f\n", width, line.label, ratio);
        }
    }

private:
    using Times = std::map<std::string, std::vector<double>>;
    static double Mean(const Times& times, const std::string& name)
    {
        auto found = times.find(name);
        if (found == times.end() || found->second.empty()) return 0;
        double sum = 0;
        for (double t : found->second)
            sum += t;
        return sum / double(found->second.size());
    }

    Times m_times;
    Times m_cpuTimes;
};
