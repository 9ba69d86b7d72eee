// The corridor network: nodes found through a grid of tolerance-sized cells (so that adding an
// entity does not scan every node), chains walked from the junctions, and walking distances as
// shortest paths from one node at a time, kept for the few nodes asked about most recently.
#include "datamining/CorridorGraph.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>

namespace {

// Holds a corridor network and answers how far apart its nodes are on foot. The AddCorridor
// methods store each entity's end points and join it to nodes within tolerance, creating nodes for
// ends that meet none. From those nodes BuildCorridorGraph derives chains and edges, while
// FindCorridorPaths independently derives the step tables that Search runs on. NodeDistance and
// DistancesFrom build those tables when they do not fit the node count, and keep recent results.
// Node ids are positions in m_nodes throughout, so nodes may be added but not removed or
// reordered.
bool Finite(const OdGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// How many single-source results are kept: the two ends of each of the two spaces compared.
constexpr size_t kRowsKept = 8;

// Keeps the order of first appearance. The scan is linear, which suits the short lists it is used
// on.
template <class T>
void AppendOnce(std::vector<T>& list, const T& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

// ---- Records -----------------------------------------------------------------------------------

bool DistanceNode::IsAt(const OdGePoint3d& point) const {
  // A square test in plan: z is ignored, and a point exactly one tolerance away does not match.
  // One point can match several nodes, which is why NodesAt returns a list.
  return std::fabs(point.x - Position.x) < kCorridorNodeTolerance &&
         std::fabs(point.y - Position.y) < kCorridorNodeTolerance;
}

void DistanceNode::AddEdge(int pathId) { AppendOnce(PathIds, pathId); }

void DistanceNode::AddNeighbour(OdDbHandle handle) { AppendOnce(Lines, handle); }

bool DistanceNode::GetOtherNeighbour(OdDbHandle handle, OdDbHandle& other) const {
  // Only a node with exactly two links has one way onward. The result is still false when both
  // links come from the same line, because Lines holds a handle once.
  if (LinkCount != 2) return false;
  for (OdDbHandle line : Lines)
    if (line != handle) {
      other = line;
      return true;
    }
  return false;
}

// Looks for the handle of a line among the lines of the path, not for a node.
bool DistancePath::ContainsNode(OdDbHandle line) const {
  return std::find(Lines.begin(), Lines.end(), line) != Lines.end();
}

void DistancePath::Extend(int a, int b, OdDbHandle line, const OdGePoint3d& start, const OdGePoint3d& end,
                          const OdGePoint3d& from) {
  // The first line sets the direction of the path. If its start lies away from the point the walk
  // comes from, the line is entered at its end, and points and nodes are stored reversed: walking
  // from (0,0) along a line drawn from (5,0) to (0,0) gives the points (0,0), (5,0) and the nodes
  // b, a.
  if (Lines.empty()) {
    Lines.push_back(line);
    if (start.distanceTo(from) > kCorridorNodeTolerance) {
      Points = {end, start};
      NodeIds = {b, a};
      FirstNode = b;
      LastNode = a;
    } else {
      Points = {start, end};
      NodeIds = {a, b};
      FirstNode = a;
      LastNode = b;
    }
    Steps = {start.distanceTo(end)};
    Length = Steps.front();
    return;
  }
  // A line already in the path is ignored, so its length is not counted twice. This keeps one step
  // for each line and one point more than there are lines.
  if (ContainsNode(line)) return;
  double step;
  // The walk goes to whichever end lies away from where it stands. The step is measured from the
  // node's position, which may differ from the drawn end by up to about the tolerance.
  if (from.distanceTo(end) > kCorridorNodeTolerance) {
    Points.push_back(end);
    NodeIds.push_back(b);
    LastNode = b;
    step = from.distanceTo(end);
  } else {
    Points.push_back(start);
    NodeIds.push_back(a);
    LastNode = a;
    step = from.distanceTo(start);
  }
  Steps.push_back(step);
  Lines.push_back(line);
  Length += step;
}

// ---- Nodes -------------------------------------------------------------------------------------

std::int64_t CorridorGraph::Cell(double v) {
  // Rounding down rather than towards zero keeps the cells equally wide across the origin: -0.5
  // and 0.5 tolerances fall into cells -1 and 0, not both into 0.
  return static_cast<std::int64_t>(std::floor(v / kCorridorNodeTolerance));
}

std::uint64_t CorridorGraph::CellKey(std::int64_t cx, std::int64_t cy) {
  const std::uint64_t x = static_cast<std::uint64_t>(cx), y = static_cast<std::uint64_t>(cy);
  // Different cells may share a key. That does no harm, because NodesAt tests the position of each
  // node it finds under a key.
  return x * 0x9E3779B97F4A7C15ULL ^ (y + 0x632BE59BD9B4E019ULL + (x << 6) + (x >> 2));
}

std::vector<int> CorridorGraph::NodesAt(const OdGePoint3d& point) const {
  std::vector<int> found;
  if (!Finite(point)) return found;
  const std::int64_t cx = Cell(point.x), cy = Cell(point.y);
  // A cell is as wide as the tolerance, so a matching node lies in the point's own cell or in one
  // of the eight around it. AppendOnce keeps an id single should two of these cells share a key.
  for (std::int64_t dx = -1; dx <= 1; ++dx)
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      auto it = m_grid.find(CellKey(cx + dx, cy + dy));
      if (it == m_grid.end()) continue;
      for (int id : it->second)
        if (m_nodes[static_cast<size_t>(id)].IsAt(point)) AppendOnce(found, id);
    }
  // Ascending ids are the order of creation, which NodeIdAt relies on to pick the oldest node.
  std::sort(found.begin(), found.end());
  return found;
}

int CorridorGraph::NewNode(const OdGePoint3d& point, OdDbHandle handle) {
  DistanceNode node(point);
  node.AddNeighbour(handle);
  // The id must be taken before the push, while the size still equals the index the node is about
  // to get.
  node.Id = static_cast<int>(m_nodes.size());
  m_nodes.push_back(node);
  m_grid[CellKey(Cell(point.x), Cell(point.y))].push_back(node.Id);
  return node.Id;
}

int CorridorGraph::NodeIdAt(const OdGePoint3d& point) const {
  const std::vector<int> ids = NodesAt(point);
  return ids.empty() ? -1 : ids.front();
}

bool CorridorGraph::FindNodeAt(const OdGePoint3d& point, DistanceNode& node) const {
  const int id = NodeIdAt(point);
  if (id < 0) return false;
  // The caller gets a copy, so links added to the graph later do not show in it. On failure the
  // argument is left untouched.
  node = m_nodes[static_cast<size_t>(id)];
  return true;
}

bool CorridorGraph::GetNodeById(int id, DistanceNode& node) const {
  if (id < 0 || static_cast<size_t>(id) >= m_nodes.size()) return false;
  node = m_nodes[static_cast<size_t>(id)];
  return true;
}

// Returns -1 for an end that is not finite, with nothing stored, 1 when both ends met existing
// nodes, and 0 when at least one node had to be created.
int CorridorGraph::AddCorridorLine(OdDbHandle handle, const OdGePoint3d& start, const OdGePoint3d& end) {
  if (!Finite(start) || !Finite(end)) return -1;
  m_segments[handle.value()] = Segment{start, end, true};
  // Every node at either end takes the line (in creation order), until both ends are found.
  std::vector<int> candidates = NodesAt(start);
  for (int id : NodesAt(end)) AppendOnce(candidates, id);
  std::sort(candidates.begin(), candidates.end());
  bool startFound = false, endFound = false;
  for (int id : candidates) {
    // The reference stays valid because no node is added inside this loop; NewNode can move the
    // whole vector and is called only after it.
    DistanceNode& node = m_nodes[static_cast<size_t>(id)];
    if (node.IsAt(start)) {
      node.AddLink();
      node.AddNeighbour(handle);
      startFound = true;
    }
    // Not an alternative to the test above: for a very short line one node can match both ends,
    // and it then counts two links.
    if (node.IsAt(end)) {
      node.AddLink();
      node.AddNeighbour(handle);
      endFound = true;
    }
    if (startFound && endFound) return 1;
  }
  if (!startFound) NewNode(start, handle);
  if (!endFound) NewNode(end, handle);
  return 0;
}

int CorridorGraph::AddCorridorPolyline(OdDbHandle handle, const std::vector<OdGePoint3d>& vertices) {
  // All vertices are checked before anything is stored, so a bad one leaves the network as it was.
  for (const OdGePoint3d& v : vertices)
    if (!Finite(v)) return -1;
  if (vertices.empty()) return 0;
  // Only the two ends are kept, and the false flag marks the entity as not a line. Chains and
  // walking distances skip such segments, so a polyline affects them only through the link counts
  // of nodes.
  m_segments[handle.value()] = Segment{vertices.front(), vertices.back(), false};
  const size_t n = vertices.size();
  // The nodes met by any vertex, in creation order; each vertex that meets a node links to it.
  std::vector<int> candidates;
  for (const OdGePoint3d& v : vertices)
    for (int id : NodesAt(v)) AppendOnce(candidates, id);
  std::sort(candidates.begin(), candidates.end());
  bool startFound = false, endFound = false;
  for (int id : candidates) {
    DistanceNode& node = m_nodes[static_cast<size_t>(id)];
    for (size_t i = 0; i < n; ++i) {
      if (!node.IsAt(vertices[i])) continue;
      // An inner vertex raises the link count without adding the handle. A node with two links
      // that a polyline passes through thus reaches three and becomes a starting point for chains.
      node.AddLink();
      if (i == 0) {
        node.AddNeighbour(handle);
        startFound = true;
      } else if (i == n - 1) {
        node.AddNeighbour(handle);
        endFound = true;
      }
    }
  }
  if (!startFound) NewNode(vertices.front(), handle);
  if (!endFound) NewNode(vertices.back(), handle);
  return 0;
}

// ---- Chains ------------------------------------------------------------------------------------

void CorridorGraph::BuildCorridorGraph() {
  // A walk never takes more steps than there are entities (a damaged network cannot loop it).
  const size_t maxSteps = m_segments.size() + 1;
  for (size_t n = 0; n < m_nodes.size(); ++n) {
    // Chains start only at junctions, so a chain between two junctions is walked once from each
    // and recorded twice. Results are appended without clearing earlier ones, so this belongs
    // after all entities are added, and once.
    if (m_nodes[n].LinkCount <= 2) continue;
    const std::vector<OdDbHandle> lines = m_nodes[n].Lines;
    for (OdDbHandle first : lines) {
      auto seg = m_segments.find(first.value());
      if (seg == m_segments.end() || !seg->second.IsLine) continue;
      DistancePath path;
      std::vector<int> nodeList{m_nodes[n].Id};
      DistanceNode cur = m_nodes[n];
      OdDbHandle handle = first;
      for (size_t steps = 0; steps < maxSteps; ++steps) {
        const Segment& line = seg->second;
        const OdGePoint3d from = cur.Position;
        DistanceNode next;
        bool found = false;
        if (cur.IsAt(line.Start))
          found = FindNodeAt(line.End, next);
        else if (cur.IsAt(line.End))
          found = FindNodeAt(line.Start, next);
        // The walk stands at one end of the line and needs a node at the other; without one the
        // chain stops here.
        if (!found) break;
        path.Extend(NodeIdAt(line.Start), NodeIdAt(line.End), handle, line.Start, line.End, from);
        nodeList.push_back(next.Id);
        cur = next;
        // A dead end completes the chain. With a junction J, a line of length 3 to A and another
        // of length 4 to B, where nothing else joins, the node list is J, A, B, the length is 7
        // and the edge's flag is 1.
        if (cur.LinkCount == 1) {
          path.Done = true;
          break;
        }
        // Another junction also ends the chain, but leaves Done unset, so the edge's flag is 0.
        if (cur.LinkCount != 2) break;
        OdDbHandle other;
        if (!cur.GetOtherNeighbour(handle, other)) break;
        seg = m_segments.find(other.value());
        if (seg == m_segments.end() || !seg->second.IsLine) break;
        // Handle and segment have to advance together, since the next round passes both to Extend.
        handle = other;
      }
      path.Id = static_cast<int>(m_paths.size());
      m_nodes[n].AddEdge(path.Id);
      DistanceEdge edge;
      edge.Id = static_cast<int>(m_edges.size());
      edge.NodeA = path.FirstNode;
      edge.NodeB = path.LastNode;
      edge.Flag = path.Done ? 1 : 0;
      edge.NodeList = nodeList;
      edge.Length = path.Length;
      // The edge has to copy its values first, because the move leaves the path without its
      // contents.
      m_paths.push_back(std::move(path));
      m_edges.push_back(std::move(edge));
    }
  }
}

bool CorridorGraph::FindCorridorEdge(int a, int b, int& id, double& length) const {
  for (const DistanceEdge& edge : m_edges)
    if (edge.Joins(a, b)) {
      id = edge.Id;
      length = edge.Length;
      return true;
    }
  // The length is cleared when no edge joins the two nodes, but id keeps its old value, so the
  // caller has to check the result.
  length = 0;
  return false;
}

bool CorridorGraph::IsLineInAnyPath(OdDbHandle handle) const {
  for (const DistancePath& path : m_paths)
    if (path.ContainsNode(handle)) return true;
  return false;
}

// ---- Walking distances -------------------------------------------------------------------------

bool CorridorGraph::NodeAcrossLine(const DistanceNode& from, OdDbHandle handle, int& next, double& length) const {
  auto seg = m_segments.find(handle.value());
  if (seg == m_segments.end() || !seg->second.IsLine) return false;
  const OdGePoint3d& s = seg->second.Start;
  const OdGePoint3d& e = seg->second.End;
  if (from.Position.distanceTo(s) < kCorridorNodeTolerance) {
    next = NodeIdAt(e);
    // Measured from the node's position rather than from the drawn end, so the two directions
    // along one line can differ slightly. FindCorridorPaths tests for that.
    length = from.Position.distanceTo(e);
  } else if (from.Position.distanceTo(e) < kCorridorNodeTolerance) {
    next = NodeIdAt(s);
    length = from.Position.distanceTo(s);
  } else {
    return false;
  }
  return next >= 0;
}

int CorridorGraph::FindCorridorPaths() {
  const size_t n = m_nodes.size();
  // Kept rows were computed on the old tables and would give outdated distances.
  m_rows.clear();
  struct Directed {
    int From, To;
    double Length;
  };
  std::vector<Directed> steps;
  std::unordered_map<std::uint64_t, double> shortest;  // per directed node pair
  for (const DistanceNode& node : m_nodes)
    for (OdDbHandle handle : node.Lines) {
      int next = -1;
      double length = 0;
      if (!NodeAcrossLine(node, handle, next, length)) continue;
      steps.push_back(Directed{node.Id, next, length});
      // The start node fills the upper 32 bits and the target the lower. Swapping the halves gives
      // the key of the opposite direction, which the symmetry test below uses.
      const std::uint64_t key = (static_cast<std::uint64_t>(node.Id) << 32) | static_cast<std::uint32_t>(next);
      auto it = shortest.find(key);
      // Parallel lines between two nodes are reduced to the shortest for the symmetry test only;
      // the step tables keep them all.
      if (it == shortest.end() || length < it->second) shortest[key] = length;
    }
  auto fill = [&](StepTable& table, bool reverse) {
    table.First.assign(n + 1, 0);
    // Steps are counted one place late so that the running sum turns the counts into start
    // positions. For three nodes and the steps 0 to 1, 0 to 2 and 2 to 1, the counts 0, 2, 0, 1
    // become 0, 2, 2, 3: node 0 owns entries 0 and 1, node 1 none, node 2 entry 2.
    for (const Directed& d : steps) ++table.First[static_cast<size_t>(reverse ? d.To : d.From) + 1];
    for (size_t i = 0; i < n; ++i) table.First[i + 1] += table.First[i];
    table.Steps.assign(steps.size(), Step{0, 0});
    // A copy serves as the write positions, because First itself has to stay unchanged for Search.
    std::vector<int> at(table.First.begin(), table.First.end() - 1);
    for (const Directed& d : steps) {
      const int from = reverse ? d.To : d.From;
      table.Steps[static_cast<size_t>(at[static_cast<size_t>(from)]++)] = Step{reverse ? d.From : d.To, d.Length};
    }
  };
  fill(m_forward, false);
  fill(m_backward, true);
  // Most networks walk the same both ways; then one search per node serves both directions.
  m_symmetric = true;
  for (const auto& [key, length] : shortest) {
    const std::uint64_t reverse = (key << 32) | (key >> 32);
    auto it = shortest.find(reverse);
    // The comparison is exact on purpose of correctness: a difference by rounding alone only costs
    // a second search for each row, while taking unequal ways as equal would give wrong distances.
    if (it == shortest.end() || it->second != length) {
      m_symmetric = false;
      break;
    }
  }
  return 0;
}

void CorridorGraph::Search(const std::vector<std::pair<int, double>>& sources, const StepTable& steps,
                           std::vector<double>& out) {
  ++m_searches;
  out.assign(m_nodes.size(), kNoWay);
  using Entry = std::pair<double, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  for (const auto& [node, length] : sources) {
    // Skips ids outside the network, such as the -1 of NodeIdAt, and repeated sources that are no
    // shorter. Written as a negation so that a length that is not a number is skipped too.
    if (node < 0 || static_cast<size_t>(node) >= m_nodes.size() || !(length < out[static_cast<size_t>(node)])) continue;
    out[static_cast<size_t>(node)] = length;
    open.push({length, node});
  }
  while (!open.empty()) {
    const auto [d, u] = open.top();
    open.pop();
    // A node is queued again whenever a shorter way turns up; the older, longer entries are
    // dropped here.
    if (d > out[static_cast<size_t>(u)]) continue;
    for (int k = steps.First[static_cast<size_t>(u)]; k < steps.First[static_cast<size_t>(u) + 1]; ++k) {
      const Step& step = steps.Steps[static_cast<size_t>(k)];
      const double nd = d + step.Length;
      if (nd < out[static_cast<size_t>(step.To)]) {
        out[static_cast<size_t>(step.To)] = nd;
        open.push({nd, step.To});
      }
    }
  }
}

// The reference holds only until the next call, which may rotate, erase or add rows.
const CorridorGraph::Row& CorridorGraph::RowOf(int source) {
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].Source == source) {
      // Most recent last.
      std::rotate(m_rows.begin() + static_cast<long>(i), m_rows.begin() + static_cast<long>(i) + 1, m_rows.end());
      return m_rows.back();
    }
  // The front row is the one unused for longest, because each hit moves its row to the back:
  // asking for B among A, B, C gives A, C, B.
  if (m_rows.size() >= kRowsKept) m_rows.erase(m_rows.begin());
  Row row;
  row.Source = source;
  Search({{source, 0.0}}, m_forward, row.Forward);
  // Backward stays empty in a symmetric network, so it may be read only after checking
  // m_symmetric, as NodeDistance does.
  if (!m_symmetric) Search({{source, 0.0}}, m_backward, row.Backward);
  m_rows.push_back(std::move(row));
  return m_rows.back();
}

double CorridorGraph::NodeDistance(int a, int b) {
  const int n = static_cast<int>(m_nodes.size());
  if (a < 0 || b < 0 || a >= n || b >= n) return kNoWay;
  if (a == b) return 0.0;
  // The tables are rebuilt here only when the number of nodes has changed. An entity that joins
  // existing nodes leaves that number as it was, so FindCorridorPaths has to be called after
  // adding one.
  if (m_forward.First.size() != m_nodes.size() + 1) FindCorridorPaths();
  const Row& row = RowOf(a);
  const double there = row.Forward[static_cast<size_t>(b)];
  if (m_symmetric) return there;
  // The backward row holds the ways from b to a, so the shorter direction counts: 12.0 there and
  // 11.5 back gives 11.5.
  return std::min(there, row.Backward[static_cast<size_t>(b)]);
}

// Gives each node its shortest distance from either start, with the start's own length included,
// following forward steps only. An id of -1 drops that start, and with both dropped all entries
// are kNoWay. The returned row is a member that the next call with other starts overwrites.
const std::vector<double>& CorridorGraph::DistancesFrom(int first, double firstLength, int second,
                                                       double secondLength) {
  if (m_forward.First.size() != m_nodes.size() + 1) FindCorridorPaths();
  const std::vector<std::pair<int, double>> start{{first, firstLength}, {second, secondLength}};
  // The order of the two starts matters for reuse: the same pair given the other way round is
  // searched again, with the same result.
  if (start != m_seeded || m_seededRow.size() != m_nodes.size()) {
    Search(start, m_forward, m_seededRow);
    m_seeded = start;
  }
  return m_seededRow;
}
