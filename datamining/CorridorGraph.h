// The corridor network of a floor plan: the corridor lines and polylines become nodes (where
// their ends meet) and chains (runs of lines from a junction to the next junction or to an end),
// and the walking distance between two nodes is the shortest way over the corridor lines.
// Corridor polylines only give nodes and links; walking crosses lines alone.
#pragma once

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "kit/ge/GePoint.h"

// Two points closer than this (in x and y separately) meet at one node.
constexpr double kCorridorNodeTolerance = 0.01;

// A corridor node: where corridor entity ends (and polyline vertices) meet.
struct DistanceNode {
  int Id = 0;
  OdGePoint3d Position;
  std::vector<OdDbHandle> Lines;  // the corridor entities ending here, each once
  int LinkCount = 0;              // entity ends and polyline vertices on the node
  std::vector<int> PathIds;       // the chains walked from this node (junctions only)

  DistanceNode() = default;
  explicit DistanceNode(const OdGePoint3d& point) : Position(point), LinkCount(1) {}
  // |dx| and |dy| below the node tolerance; z does not count.
  bool IsAt(const OdGePoint3d& point) const;
  void AddLink() { ++LinkCount; }
  void AddEdge(int pathId);
  void AddNeighbour(OdDbHandle handle);
  // For a node with exactly two links: the first listed entity other than the given one.
  bool GetOtherNeighbour(OdDbHandle handle, OdDbHandle& other) const;
};

// One chain walked from a junction.
struct DistancePath {
  int Id = 0;
  std::vector<OdDbHandle> Lines;  // in walking order
  std::vector<OdGePoint3d> Points;
  std::vector<int> NodeIds;
  std::vector<double> Steps;      // one length per line walked
  int FirstNode = -1;
  int LastNode = -1;
  double Length = 0.0;
  bool Done = false;              // the chain ended at an end node

  bool ContainsNode(OdDbHandle line) const;
  // One walking step over the line from start (node a) to end (node b), leaving from the point
  // stepped from.
  void Extend(int a, int b, OdDbHandle line, const OdGePoint3d& start, const OdGePoint3d& end,
              const OdGePoint3d& from);
};

// A chain edge: the two ends of a chain, its length, whether it ended at an end node, and the
// nodes passed (starting with the junction).
struct DistanceEdge {
  int Id = 0;
  int NodeA = -1;
  int NodeB = -1;
  double Length = 0.0;
  int Flag = 0;
  std::vector<int> NodeList;

  bool Joins(int a, int b) const { return (NodeA == a && NodeB == b) || (NodeA == b && NodeB == a); }
};

class CorridorGraph {
 public:
  static constexpr double kNoWay = std::numeric_limits<double>::infinity();

  // A corridor line: its ends join the nodes they meet, or make new ones. 1 when both ends met
  // existing nodes, else 0. A line with an end that is not a finite point is left out (-1).
  int AddCorridorLine(OdDbHandle handle, const OdGePoint3d& start, const OdGePoint3d& end);
  // A corridor polyline: its first and last vertex join or make nodes; the vertices between add
  // a link to a node they meet. Polylines give no walking step. -1 when a vertex is not finite.
  int AddCorridorPolyline(OdDbHandle handle, const std::vector<OdGePoint3d>& vertices);

  // The first node (in creation order) at the point.
  int NodeIdAt(const OdGePoint3d& point) const;
  bool FindNodeAt(const OdGePoint3d& point, DistanceNode& node) const;
  bool GetNodeById(int id, DistanceNode& node) const;

  // Walks the chains from every junction (a node with more than two links).
  void BuildCorridorGraph();
  // Prepares the walking network; afterwards NodeDistance answers.
  int FindCorridorPaths();

  // The shortest walking distance between two nodes over the corridor lines (the smaller of the
  // two directions); a node is 0 from itself; kNoWay when no way joins them.
  double NodeDistance(int a, int b);

  // Whether every step over a line can be walked back at the same length (then a search from a
  // node gives the distances both ways).
  bool IsSymmetric() {
    if (m_forward.First.size() != m_nodes.size() + 1) FindCorridorPaths();
    return m_symmetric;
  }
  // The walking distance to every node from a point between two nodes, that lies the given
  // lengths away from them (a node of -1 is left out); kNoWay where no way leads. The result of
  // the last call is kept for the next one with the same start.
  const std::vector<double>& DistancesFrom(int first, double firstLength, int second, double secondLength);

  // The first chain edge joining the two nodes.
  bool FindCorridorEdge(int a, int b, int& id, double& length) const;
  bool IsLineInAnyPath(OdDbHandle handle) const;

  const std::vector<DistanceNode>& Nodes() const { return m_nodes; }
  const std::vector<DistancePath>& Paths() const { return m_paths; }
  const std::vector<DistanceEdge>& Edges() const { return m_edges; }
  // How many single-source searches NodeDistance has run (for measurements).
  long SearchCount() const { return m_searches; }

 private:
  struct Segment {
    OdGePoint3d Start, End;
    bool IsLine = false;
  };
  struct Step {
    int To;
    double Length;
  };
  struct Row {
    int Source = -1;
    std::vector<double> Forward;   // from the source
    std::vector<double> Backward;  // to the source
  };

  int NewNode(const OdGePoint3d& point, OdDbHandle handle);
  std::vector<int> NodesAt(const OdGePoint3d& point) const;
  static std::int64_t Cell(double v);
  static std::uint64_t CellKey(std::int64_t cx, std::int64_t cy);
  // The step from a node over one of its lines: the node at the line's other end and the
  // distance to it.
  bool NodeAcrossLine(const DistanceNode& from, OdDbHandle handle, int& next, double& length) const;
  // The steps of every node in one array: node n's steps are [first[n], first[n + 1]).
  struct StepTable {
    std::vector<int> First;
    std::vector<Step> Steps;
  };
  void Search(const std::vector<std::pair<int, double>>& sources, const StepTable& steps, std::vector<double>& out);
  const Row& RowOf(int source);

  std::vector<DistanceNode> m_nodes;
  std::vector<DistancePath> m_paths;
  std::vector<DistanceEdge> m_edges;
  std::unordered_map<OdUInt64, Segment> m_segments;
  std::unordered_map<std::uint64_t, std::vector<int>> m_grid;  // node ids by tolerance cell
  StepTable m_forward, m_backward;
  bool m_symmetric = true;
  std::vector<Row> m_rows;  // recent single-source results
  std::vector<std::pair<int, double>> m_seeded;  // the start of the kept DistancesFrom result
  std::vector<double> m_seededRow;
  long m_searches = 0;
};
