// The plan as a tree of row sources, and its layout as the plan table's
// rows: ids in the order of a depth-first walk, each row's parent and its
// position among its siblings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Planner.h"

namespace kestrin::sim {

struct PlanNode {
  std::string operation;
  std::string options;
  std::string objectOwner;
  std::string objectName;
  std::string objectType;
  bool analyzed = false;  // the object has statistics
  std::optional<long> instance;
  std::optional<long> searchColumns;
  std::vector<std::unique_ptr<PlanNode>> children;
};
using NodePtr = std::unique_ptr<PlanNode>;

NodePtr MakeNode(std::string operation, std::string options = {});

// A node over the given children, in order.
NodePtr Over(std::string operation, std::string options, NodePtr child);
NodePtr Over(std::string operation, std::string options, std::vector<NodePtr> children);

// A copy of the tree.
NodePtr Clone(const PlanNode& node);

// The plan table's rows for a tree, root first, every row before its
// children. The root carries `optimizer`; the rule-based optimizer writes no
// cost, cardinality or bytes, and puts no cost in the root's POSITION. The
// other rows carry their position among their siblings, and ANALYZED when
// their object has statistics.
std::vector<PlanStep> LayOut(const PlanNode& root, const std::string& optimizer);

}  // namespace kestrin::sim
